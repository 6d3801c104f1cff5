// drovik-scores replay: plays a recorded run again with the game's own code, without a window, and
// says whether it ends on the score the file names.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace drovik {

inline constexpr const char* kReplaySynopsis = "       drovik-scores replay FILE [--json]\n";
inline constexpr const char* kReplayHelp =
    "  replay FILE        play the run recorded in FILE (a .drovik-replay from the game's\n"
    "                     replays folder) again with the game's own code, without a window, and\n"
    "                     print its final score and score code. Exit 0 when they are the ones\n"
    "                     the file names, 3 when not, 2 for a damaged file, 66 when FILE does\n"
    "                     not exist, 74 when it cannot be read. A proof shows that this input\n"
    "                     gives this score in this game; not who or what produced the input.\n"
    "                     --json prints the result as one JSON object\n";

// `args` after "replay".
int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace drovik
