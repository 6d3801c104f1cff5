// drovik-scores: the player's score list and the score-code checks, for the command line.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "platform/posix/posix_file_store.h"

namespace drovik {

// What the tool takes from the process environment: where the game keeps its data.
using Environment = DataFolderEnvironment;

// The name the tool's messages begin with.
inline constexpr const char* kTool = "drovik-scores";

// The file the game reads at start-up, in the data folder the game uses; nothing when the
// environment names no home.
std::optional<std::string> DefaultScoreFilePath(const Environment& env);

// `args` without the program name. Reads at most the score file; writes only to the streams.
int RunScoresTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const Environment& env);

}  // namespace drovik
