/*
 * Turns the high score table into one block of text, a header and five rows, and shows it in a
 * message box. Each row joins the score, its stamp, the grade worked out from the score, and the
 * name. Grades are not stored: GradeLabel runs the score through kGrades each time the list is
 * built.
 */
#include "results/score_list.h"

#include "window/form1.h"
#include "window/num_text.h"

namespace drovik {

namespace {

struct GradeTest {
  enum class Kind { AtMost, Equal, Above } kind;
  int32_t bound;
  const char* label;
};

// Taken in order; the last test that holds names the grade.
constexpr GradeTest kGrades[] = {
    {GradeTest::Kind::AtMost, 80, "D-- "},    {GradeTest::Kind::Equal, 0, "n/a"},
    {GradeTest::Kind::Above, 80, "D-  "},     {GradeTest::Kind::Above, 150, "D   "},
    {GradeTest::Kind::Above, 270, "D+  "},    {GradeTest::Kind::Above, 380, "C-  "},
    {GradeTest::Kind::Above, 580, "C   "},    {GradeTest::Kind::Above, 800, "C+  "},
    {GradeTest::Kind::Above, 1050, "B-  "},   {GradeTest::Kind::Above, 1350, "B   "},
    {GradeTest::Kind::Above, 1700, "B+  "},   {GradeTest::Kind::Above, 2000, "A-  "},
    {GradeTest::Kind::Above, 2300, "A   "},   {GradeTest::Kind::Above, 2600, "A+  "},
    {GradeTest::Kind::Above, 3000, "A++ "},   {GradeTest::Kind::Above, 3500, "S   "},
    {GradeTest::Kind::Above, 4000, "S+  "},   {GradeTest::Kind::Above, 4500, "S++ "},
    {GradeTest::Kind::Above, 5000, "SS  "},   {GradeTest::Kind::Above, 5500, "SS+ "},
    {GradeTest::Kind::Above, 6000, "SS++"},   {GradeTest::Kind::Above, 6500, "SSS "},
    {GradeTest::Kind::Above, 7000, "SSS+"},   {GradeTest::Kind::Above, 7500, "XS"},
    {GradeTest::Kind::Above, 10000, "XS-MX"},
};

constexpr const char* kHeader = "      得点        時間と日付       ランク     名前";
constexpr const char* kListTitle = "Score list";
// The least width of a score, in characters: a two-character number gets three spaces in front.
// The size check before padding also keeps the unsigned subtraction from wrapping.
constexpr size_t kScoreField = 5;

bool Holds(const GradeTest& test, int32_t s) {
  switch (test.kind) {
    case GradeTest::Kind::AtMost:
      return s <= test.bound;
    case GradeTest::Kind::Equal:
      return s == test.bound;
    case GradeTest::Kind::Above:
      return s > test.bound;
  }
  // Reached only by a kind outside the three enumerators.
  return false;
}

}  // namespace

// The loop has no early exit, so a later match overwrites an earlier one and the order of kGrades
// decides the result. 300 passes the tests above 80, 150 and 270 and ends as D+. 0 first passes
// AtMost 80, then Equal 0 replaces D-- with n/a. Every score is either at most 80 or above it, so
// the label is never left empty.
std::string_view GradeLabel(int32_t score) {
  std::string_view label;
  for (const GradeTest& test : kGrades)
    if (Holds(test, score)) label = test.label;
  return label;
}

std::string ScoreListText(const HighScoreTable& table) {
  std::string text = kHeader;
  for (int n = 1; n <= 5; ++n) {
    const std::string score = NumText(table.topScore[n]);
    // The break goes before each row, which parts the first row from the header and leaves none at
    // the end.
    text += '\r';
    text += NumText(int32_t{n});
    text += "- ";
    // A number text longer than the field stands whole rather than losing digits.
    if (score.size() < kScoreField) text.append(kScoreField - score.size(), ' ');
    text += score;
    text += " :  ";
    text += table.topStamp[n];
    text += " : ";
    text += GradeLabel(table.topScore[n]);
    text += "  :  ";
    text += table.topName[n];
  }
  return text;
}

void ShowScoreList(Form1& form) {
  form.platform.MessageBox(ScoreListText(form.table), kListTitle);
}

}  // namespace drovik
