// Whole runs of the game, each different, recorded as the game records them: a hand on a mouse
// wanders along the lane under a virtual clock until a disc ends the run. The ranking's load and
// fault tests submit them: each proves, and no two are the same play.
#pragma once

#include <cstdint>
#include <string>

namespace drovik::bench {

// The replay the game kept of the run played with `seed`, the name box answered with `name`;
// empty when it kept none. A run that lasts `maxSeconds` of play is ended by Escape.
std::string RecordBotRun(uint32_t seed, const std::string& name, double maxSeconds);

}  // namespace drovik::bench
