// drovik-scores: the player's score list and the score-code checks, for the command line.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace drovik {

// What the tool takes from the process environment; unset and empty are the same.
struct Environment {
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> home;
};

// Exit statuses, also listed in the usage text and the manual page.
enum ScoresExit : int {
  kExitOk = 0,
  kExitNoMatch = 1,
  kExitDamaged = 2,
  kExitMismatch = 3,
  kExitUsage = 64,
};

// The file the game reads at start-up, as the game's Qt backend finds its data folder;
// nothing when the environment names no home.
std::optional<std::string> DefaultScoreFilePath(const Environment& env);

// `args` without the program name. Reads at most the score file; writes only to the streams.
int RunScoresTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const Environment& env);

}  // namespace drovik
