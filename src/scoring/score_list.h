// The text of the score list: a header, then each entry with its number, score, stamp, grade and
// name, its columns lined up with blanks.
#pragma once

#include <string>

#include "scoring/high_score_table.h"

namespace drovik {

inline constexpr const char* kScoreListTitle = "Score list";

std::string ScoreListText(const HighScoreTable& table);

}  // namespace drovik
