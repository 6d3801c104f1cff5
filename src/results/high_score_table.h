// The five best final scores, each with its stamp and name; entry 1 is the best.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace drovik {

class Platform;

struct HighScoreTable {
  // Indexed 1 to 5 as the game names them; element 0 is unused.
  std::array<int32_t, 6> topScore{};
  std::array<std::string, 6> topStamp{};
  std::array<std::string, 6> topName{};
};

// Places `finalScore` below every entry it does not strictly beat and gives its rank, 0 when it
// beats none. The new entry's stamp comes from the platform's clock; its name is the caller's.
uint8_t InsertScore(HighScoreTable& table, int16_t finalScore, Platform& platform);
void ClearEntry(HighScoreTable& table, int index);

}  // namespace drovik
