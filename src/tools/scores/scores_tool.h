// drovik-scores: the player's score list and the score-code checks, for the command line.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/posix/posix_file_store.h"

namespace drovik {

// What the tool takes from the process environment: where the game keeps its data.
using Environment = DataFolderEnvironment;

// The name the tool's messages begin with.
inline constexpr const char* kTool = "drovik-scores";

// Exit statuses, also listed in the usage text and the manual page. A replay that does not prove
// its recorded score exits with kExitMismatch, as an edited score file does.
enum ScoresExit : int {
  kExitOk = 0,
  kExitNoMatch = 1,
  kExitDamaged = 2,
  kExitMismatch = 3,
  kExitUsage = 64,
  // The sysexits values: a named input that is not there, and one that is there but cannot be read.
  kExitNoInput = 66,
  kExitUnreadable = 74,
};

// The file the game reads at start-up, in the data folder the game uses; nothing when the
// environment names no home.
std::optional<std::string> DefaultScoreFilePath(const Environment& env);

// `args` without the program name. Reads at most the score file; writes only to the streams.
int RunScoresTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const Environment& env);

}  // namespace drovik
