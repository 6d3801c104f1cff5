// Program-wide state of the game that outlives a single run.
#pragma once

#include <cstdint>

namespace drovik {

struct RunState {
  int16_t score = 0;
  int16_t playing = 0;
  float markX = 0;  // the pointer's last position in client pixels; never reset
  float markY = 0;
  int16_t obstacleRadius = 0;
  int16_t scrollRate = 0;
  uint8_t titleShown = 0;  // 3 once the title block has been drawn
};

}  // namespace drovik
