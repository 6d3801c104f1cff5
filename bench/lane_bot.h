// A player for the replay-size benchmark: it moves the pointer along the lane as a hand on a
// mouse does, a bounded number of whole pixels a move, and steers by what it sees above the lane.
// The playfield scrolls down a known number of rows each play step, so the rows above the lane
// are the lane's next steps: it looks for a way through them, moving between steps and standing
// still during each step's scroll passes, and heads for the middle of the widest way it finds.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/surface.h"

namespace drovik::bench {

// The lane in client pixels: its row and its first and last column.
struct LaneSpan {
  int32_t left = 0;
  int32_t right = 0;
  int32_t row = 0;
};

class LaneBot {
 public:
  // `maxMovePx`: the farthest one pointer move goes. `movesBetweenSteps`: how many moves surely
  // fit between two play steps at the mouse's slowest rate.
  LaneBot(int32_t maxMovePx, int32_t movesBetweenSteps, uint32_t seed)
      : maxMovePx_(maxMovePx), movesBetweenSteps_(movesBetweenSteps), random_(seed) {}

  // Where to move from `x` on `field`, which scrolls `rowsPerStep` rows a play step; `x` itself
  // when no pixel nearby is safe.
  int32_t NextX(const Surface& field, const LaneSpan& lane, int32_t x, int32_t rowsPerStep);

 private:
  int32_t maxMovePx_;
  int32_t movesBetweenSteps_;
  std::mt19937 random_;
  // Per step ahead, for each lane column: the column it is reached from one step before, or -1.
  std::vector<std::vector<int32_t>> from_;
};

}  // namespace drovik::bench
