// The end of every run: bonus, table, result screen, name and save.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace drovik {

class Form1;

void GameOver(Form1& form);

// The run's score plus the game-over bonus of 2, held at the 16-bit limit rather than wrapping.
int16_t AddBonus(int16_t score);
std::string_view VerdictLine(int32_t finalScore);
std::string_view RankLine(int rank);
// A typed name as it is stored: control characters would corrupt the score file.
std::string CleanName(std::string_view typed);

}  // namespace drovik
