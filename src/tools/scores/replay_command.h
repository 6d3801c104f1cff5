// drovik-scores replay: plays a recorded run again with the game's own code, without a window, and
// says whether it ends on the result the file names, and if not, why (ProveReplay).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace drovik {

inline constexpr const char* kReplaySynopsis = "       drovik-scores replay FILE [--json]\n";
inline constexpr const char* kReplayHelp =
    "  replay FILE        play the run recorded in FILE (a .drovik-replay from the game's\n"
    "                     replays folder) again with the game's own code, without a window, and\n"
    "                     print its final score and score code. Exit 0 when the run ends on the\n"
    "                     score, code, name and date the file names, from input the game could\n"
    "                     have received, 3 when not (the reason is printed), 2 for a damaged\n"
    "                     file, 66 when FILE does not exist, 74 when it cannot be read. A proof\n"
    "                     shows that this input gives this score in this game; not who or what\n"
    "                     produced the input. --json prints the result as one JSON object\n";

// `args` after "replay".
int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace drovik
