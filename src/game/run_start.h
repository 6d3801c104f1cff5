// The part of the game's state a run starts from that no platform call gives back: where the
// random sequence stands, the playfield's size, the mark's last position and the high-score
// table (the result screen ranks against it). A replay starts its run from it.
#pragma once

#include <cstdint>

#include "scoring/high_score_table.h"

namespace drovik {

struct RunStart {
  uint32_t seed = 0;
  uint64_t draws = 0;
  int32_t fieldWidth = 0;
  int32_t fieldHeight = 0;
  float markX = 0;
  float markY = 0;
  HighScoreTable table;
};

}  // namespace drovik
