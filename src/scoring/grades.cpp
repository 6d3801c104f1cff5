/*
 * Maps a score to its texts through one descending scale, so the verdict on the result screen and
 * the grade in the list share the same thresholds. StepFor finds the row and the two public
 * lookups each take one field of it. Rank lines come from a separate array indexed by rank.
 */
#include "scoring/grades.h"

#include <array>

namespace drovik {

namespace {

// A score strictly above `above` earns the row's verdict and grade; the first row that holds,
// from the top, decides.
struct Step {
  int32_t above;
  const char* verdict;
  const char* grade;
};
// Must stay in descending order: the search stops at the first match, so a lower bound placed
// earlier would hide the rows after it.
constexpr Step kScale[] = {
    {10000, "See you again next Drovik3!   Lank:?", "XS-MX"},
    {8300, "You overed human!   Lank:?", "XS"},
    {7500, "You are Drovik master!   Lank:?", "XS"},
    {7000, "You must be god!   Lank:SSS+", "SSS+"},
    {6500, "Great! Greater! Greatest!   Lank:SSS", "SSS "},
    {6000, "I can't belive!   Lank:SS++", "SS++"},
    {5500, "Perfect!!   Lank:SS+", "SS+ "},
    {5000, "Perfect!   Lank:SS", "SS  "},
    {4500, "Year!!   Lank:S++", "S++ "},
    {4000, "Excellent!   Lank:S+", "S+  "},
    {3500, "Fantastic!   Lank:S", "S   "},
    {3000, "You did it!   Lank:A++", "A++ "},
    {2600, "Great!   Lank:A+", "A+  "},
    {2300, "OK!   Lank:A", "A   "},
    {2000, "Nice control!   Lank:A-", "A-  "},
    {1700, "Sharp!   Lank:B+", "B+  "},
    {1350, "Okey!   Lank:B", "B   "},
    {1050, "Welldone!   Lank:B-", "B-  "},
    {800, "Good!   Lank:C+", "C+  "},
    {580, "Good!   Lank:C", "C   "},
    {380, "keep it!   Lank:C-", "C-  "},
    {270, "Come on!   Lank:D+", "D+  "},
    {150, "Be more cool!   Lank:D", "D   "},
    {80, "Uncool..   Lank:D-", "D-  "},
};
// Below every step: 80 and less.
constexpr Step kBottom = {0, "Too bad!   Lank:D--", "D-- "};
// An empty entry of the table.
constexpr const char* kNoGrade = "n/a";

constexpr std::array<const char*, 5> kRankLines = {"High Score !  :  1st", "Lank in !  :  2nd",
                                                   "Lank in !  :  3rd", "Lank in !  :  4th",
                                                   "Lank in !  :  5th"};

// A score equal to a bound falls to the next row: 2300 is not above 2300 and gets A- from the 2000
// row, while 2301 gets A.
const Step& StepFor(int32_t score) {
  for (const Step& step : kScale)
    if (score > step.above) return step;
  return kBottom;
}

}  // namespace

std::string_view VerdictLine(int32_t finalScore) {
  return StepFor(finalScore).verdict;
}

std::string_view GradeLabel(int32_t score) {
  // Zero is caught before the scale, which would grade it D--; VerdictLine has no such case and
  // gives zero the bottom verdict.
  return score == 0 ? kNoGrade : StepFor(score).grade;
}

std::string_view RankLine(int rank) {
  // Rank 0 becomes a huge index after the cast, and at() throws std::out_of_range, so callers must
  // rule out an unranked score first.
  return kRankLines.at(static_cast<size_t>(rank - 1));
}

}  // namespace drovik
