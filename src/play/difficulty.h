// How the game speeds up: at every hundred steps, each row whose level matches and whose tested
// value still holds its old value applies its change.
#pragma once

#include <cstdint>

#include "play/run_state.h"

namespace drovik {

// One change, applied when its level comes up and its test passes. With Test::None the level alone
// decides and expected is not read.
struct DifficultyRow {
  enum class Test { None, ScrollRate, ObstacleRadius };
  int32_t level;
  Test test;
  int16_t expected;       // the tested value's old value
  int16_t newScrollRate;  // 0: unchanged
  int16_t newRadius;      // 0: unchanged
};

// The tested rows form two chains, since each expected value must be what the run's start or an
// earlier row left. Scroll rate starts at 7 and radius at 3; level 6 takes the radius to 4, which
// level 12 expects. Changing one row's result without the next row's expected value stops the
// later tested rows of that chain.
inline constexpr DifficultyRow kDifficultyTable[] = {
    {3, DifficultyRow::Test::ScrollRate, 7, 8, 0},
    {6, DifficultyRow::Test::ScrollRate, 8, 9, 4},
    {9, DifficultyRow::Test::ScrollRate, 9, 10, 0},
    {12, DifficultyRow::Test::ObstacleRadius, 4, 0, 5},
    {15, DifficultyRow::Test::ScrollRate, 10, 11, 0},
    {18, DifficultyRow::Test::ObstacleRadius, 5, 0, 6},
    {21, DifficultyRow::Test::ScrollRate, 11, 12, 0},
    {24, DifficultyRow::Test::ScrollRate, 12, 13, 0},
    {27, DifficultyRow::Test::ObstacleRadius, 6, 0, 7},
    {30, DifficultyRow::Test::ScrollRate, 13, 14, 0},
    {33, DifficultyRow::Test::ObstacleRadius, 7, 0, 8},
    {39, DifficultyRow::Test::ObstacleRadius, 8, 0, 9},
    {42, DifficultyRow::Test::ScrollRate, 14, 15, 0},
    {45, DifficultyRow::Test::ObstacleRadius, 9, 0, 10},
    {48, DifficultyRow::Test::ScrollRate, 15, 16, 0},
    {54, DifficultyRow::Test::ScrollRate, 16, 17, 0},
    {60, DifficultyRow::Test::ScrollRate, 17, 18, 0},
    {66, DifficultyRow::Test::ScrollRate, 18, 19, 0},
    {100, DifficultyRow::Test::ScrollRate, 19, 22, 0},
    {130, DifficultyRow::Test::None, 0, 0, 40},
};

// A score of 600 gives level 6: at scroll rate 8 the rate becomes 9 and the radius 4; at other
// rates nothing changes.
inline void ApplyDifficulty(RunState& run, int32_t level) {
  for (const DifficultyRow& row : kDifficultyTable) {
    if (row.level != level) continue;
    if (row.test == DifficultyRow::Test::ScrollRate && run.scrollRate != row.expected) continue;
    if (row.test == DifficultyRow::Test::ObstacleRadius && run.obstacleRadius != row.expected)
      continue;
    if (row.newScrollRate != 0) run.scrollRate = row.newScrollRate;
    if (row.newRadius != 0) run.obstacleRadius = row.newRadius;
  }
}

}  // namespace drovik
