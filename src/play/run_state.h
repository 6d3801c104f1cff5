// The state of the current run, or of the last one once it has ended.
#pragma once

#include <cstdint>

namespace drovik {

struct RunState {
  int16_t score = 0;     // play steps survived; after game over, the final score
  bool playing = false;  // a run is in progress
  float markX = 0;       // the pointer's last position in client pixels; never reset
  float markY = 0;
  int16_t obstacleRadius = 0;  // of the obstacles spawned from now on
  int16_t scrollRate = 0;      // one-pixel scroll passes per step, plus one
  bool hitFlag = false;        // a hit test found a non-black pixel in this run
  int32_t lastTick = 0;        // tick count at which the current play step began
};

}  // namespace drovik
