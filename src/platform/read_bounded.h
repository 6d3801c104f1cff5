// Reading a whole file, but never more than a limit, whatever system call reads it.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/platform.h"

namespace drovik {

// Reads through `readSome(into, size)`, which reads at most `size` bytes into `into` and gives how
// many it read (0 at the end), or nothing on an error (status Unreadable). A file longer than
// `maxBytes` gives TooLarge: one byte past the limit is read to tell it from one that fits.
template <class ReadSome>
FileReadResult ReadBounded(size_t maxBytes, ReadSome&& readSome) {
  FileReadResult result;
  result.bytes.resize(maxBytes + 1);
  size_t got = 0;
  while (got < result.bytes.size()) {
    const std::optional<size_t> read =
        readSome(result.bytes.data() + got, result.bytes.size() - got);
    if (!read) return {FileReadResult::Status::Unreadable, {}, {}};
    if (*read == 0) break;
    got += *read;
  }
  if (got > maxBytes) return {FileReadResult::Status::TooLarge, {}, {}};
  result.bytes.resize(got);
  return result;
}

}  // namespace drovik
