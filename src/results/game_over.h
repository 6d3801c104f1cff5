// The end of every run: bonus, table, result screen, name and save.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/canvas.h"
#include "platform/platform.h"
#include "play/play.h"
#include "results/game_over_result.h"
#include "scoring/high_score_table.h"
#include "storage/score_file.h"

namespace drovik {

// Ends the run (whether or not one is in progress), adds the bonus, ranks the final score, draws
// the result screen, asks a ranked player's name, saves the table and tells what happened.
GameOverResult GameOver(const Platform& platform, Canvas& canvas, Play& play, HighScoreTable& table,
                        ScoreFile& scoreFile);

// The run's score plus the game-over bonus of 2, held at the 16-bit limit rather than wrapping.
int16_t AddBonus(int16_t score);
// A typed name as it is stored: control characters would corrupt the score file.
std::string CleanName(std::string_view typed);

}  // namespace drovik
