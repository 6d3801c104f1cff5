// Reading a whole file, but never more than a limit, whatever system call reads it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace drovik {

// Reads through `readSome(into, size)`, which reads at most `size` bytes into `into` and gives how
// many it read (0 at the end), or nothing on an error (status Unreadable). A file longer than
// `maxBytes` gives TooLarge: one byte past the limit is read to tell it from one that fits.
// `sizeHint`, the size the system gives for the file, is room enough for a file that keeps its
// size; the room grows with a file that grows while read. So a read holds about what the file
// holds, never the whole limit, and never more than `maxBytes` + 1.
template <class ReadSome>
FileReadResult ReadBounded(size_t maxBytes, size_t sizeHint, ReadSome&& readSome) {
  // The step a file larger than it said grows by, at the least.
  constexpr size_t kChunk = size_t{64} << 10;
  const size_t most = maxBytes + 1;
  FileReadResult result;
  // One byte past the size said, for the read that finds the end.
  result.bytes.resize(std::min(sizeHint, maxBytes) + 1);
  size_t got = 0;
  for (;;) {
    if (got == result.bytes.size()) {
      if (got == most) break;
      // A new string of the room wanted: growing the old one in place may double it past the
      // limit.
      const size_t room = std::min(most, std::max(got + kChunk, got * 2));
      std::string grown;
      grown.reserve(room);
      grown.assign(result.bytes);
      grown.resize(room);
      result.bytes.swap(grown);
    }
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
