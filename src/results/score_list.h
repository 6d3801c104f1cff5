// The Score command: the table with a grade label for each entry, in a message box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "results/high_score_table.h"

namespace drovik {

class Form1;

std::string_view GradeLabel(int32_t score);
std::string ScoreListText(const HighScoreTable& table);
void ShowScoreList(Form1& form);

}  // namespace drovik
