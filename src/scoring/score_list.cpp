/*
 * Builds the score list as one string: the header, then one row per rank, empty entries included.
 */
#include "scoring/score_list.h"

#include "scoring/grades.h"
#include "text/num_text.h"

namespace drovik {

namespace {

constexpr const char* kHeader = "      得点        時間と日付       ランク     名前";
// Counts the sign column too: 42 becomes " 42", then gets two more blanks in front.
constexpr size_t kScoreField = 5;

}  // namespace

std::string ScoreListText(const HighScoreTable& table) {
  std::string text = kHeader;
  for (int n = 1; n <= HighScoreTable::kSize; ++n) {
    const HighScoreEntry& entry = table.at(n);
    const std::string score = NumText(entry.score);
    // Put before each row, so the text ends without a line break.
    text += '\r';
    text += NumText(int32_t{n});
    text += "- ";
    // A number text longer than the field stands whole rather than losing digits.
    if (score.size() < kScoreField) text.append(kScoreField - score.size(), ' ');
    text += score;
    text += " :  ";
    text += entry.stamp;
    text += " : ";
    text += GradeLabel(entry.score);
    text += "  :  ";
    text += entry.name;
  }
  return text;
}

}  // namespace drovik
