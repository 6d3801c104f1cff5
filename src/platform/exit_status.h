// How the game's programs end: the exit statuses the game run on a replay and drovik-scores give,
// and how a file named on the command line that was not read turns into one and its message.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace drovik {

// Also listed in drovik-scores' usage text and in the manual pages.
enum ExitStatus : int {
  kExitOk = 0,
  kExitNoMatch = 1,  // drovik-scores verify: the code is not the score's
  kExitDamaged = 2,  // also a file far too large to be what it should be
  kExitMismatch = 3,
  kExitUsage = 64,
  // The sysexits values: a named input that is not there, and one that is there but cannot be read;
  // a server that cannot be reached or failed, and one that asks to be tried again later.
  kExitNoInput = 66,
  kExitUnavailable = 69,
  kExitUnreadable = 74,
  kExitTryLater = 75,
};

// Each program's own texts for a file that was not read.
struct ReadFailureTexts {
  std::string missing;
  std::function<std::string(const std::string& why)> unreadable;  // given the system's reason
  std::string tooLarge;
};

struct ReadFailure {
  ExitStatus exit;
  std::string message;
};

// What a program tells and how it ends for a file it was named and could not read; nothing when
// the file was read.
inline std::optional<ReadFailure> ReadFailureOf(const FileReadResult& read,
                                                const ReadFailureTexts& texts) {
  switch (read.status) {
    case FileReadResult::Status::Missing:
      return ReadFailure{kExitNoInput, texts.missing};
    case FileReadResult::Status::Unreadable:
      return ReadFailure{kExitUnreadable, texts.unreadable(read.why)};
    case FileReadResult::Status::TooLarge:
      return ReadFailure{kExitDamaged, texts.tooLarge};
    case FileReadResult::Status::Ok:
      break;
  }
  return std::nullopt;
}

}  // namespace drovik
