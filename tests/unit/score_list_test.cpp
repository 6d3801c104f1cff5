// The Score and Ver. commands, Exit, and the grade labels.
#include <cstdint>

#include "scoring/grades.h"
#include "scoring/score_list.h"
#include "support/game_fixture.h"
#include "support/table_rows.h"

namespace drovik::test {
namespace {

TEST(GradeLabelTest, TheLastTestThatHoldsNamesTheGrade) {
  // A score above a bound takes its label; the bound itself keeps the label below.
  struct Step {
    int32_t above;
    const char* label;
  };
  // The bounds must stay in rising order, because each label is also what the next row expects at
  // its own bound: 150 still gives "D-  ", and 151 gives "D   ".
  const Step steps[] = {{80, "D-  "},   {150, "D   "},  {270, "D+  "},   {380, "C-  "},
                        {580, "C   "},  {800, "C+  "},  {1050, "B-  "},  {1350, "B   "},
                        {1700, "B+  "}, {2000, "A-  "}, {2300, "A   "},  {2600, "A+  "},
                        {3000, "A++ "}, {3500, "S   "}, {4000, "S+  "},  {4500, "S++ "},
                        {5000, "SS  "}, {5500, "SS+ "}, {6000, "SS++"},  {6500, "SSS "},
                        {7000, "SSS+"}, {7500, "XS"},   {10000, "XS-MX"}};
  const char* below = "D-- ";
  for (const Step& s : steps) {
    EXPECT_EQ(GradeLabel(s.above), below) << s.above;
    EXPECT_EQ(GradeLabel(s.above + 1), s.label) << s.above + 1;
    below = s.label;
  }
  struct Case {
    int32_t score;
    const char* label;
  };
  // Only 0 means no grade; a negative score, down to INT32_MIN, gets the lowest label.
  for (const Case& c : {Case{INT32_MIN, "D-- "}, Case{-7, "D-- "}, Case{-1, "D-- "}, Case{0, "n/a"},
                        Case{1, "D-- "}, Case{INT32_MAX, "XS-MX"}}) {
    EXPECT_EQ(GradeLabel(c.score), c.label) << c.score;
  }
}

TEST(ScoreListTest, LinesUpEveryEntryUnderTheHeader) {
  const HighScoreTable table = MakeTable({{12345, "2026/12/16 15:00", "Ann"},
                                          {4321, "2026/12/15 09:30", "ボブ"},
                                          {7, "x", ""},
                                          {-12, "", "Edited"},
                                          {0, "", ""}});
  // Each row opens with a carriage return and none closes the list. A score and its padding take
  // six characters, but 12345 takes seven and pushes its row one to the right. Labels keep their
  // own width, so "n/a" puts its colon one place earlier than "D-- " does.
  EXPECT_EQ(ScoreListText(table),
            "      得点        時間と日付       ランク     名前"
            "\r 1-  12345 :  2026/12/16 15:00 : XS-MX  :  Ann"
            "\r 2-  4321 :  2026/12/15 09:30 : S+    :  ボブ"
            "\r 3-     7 :  x : D--   :  "
            "\r 4-   -12 :   : D--   :  Edited"
            "\r 5-     0 :   : n/a  :  ");
}

using CommandTest = GameTest;

TEST_F(CommandTest, ScoreShowsTheListAndChangesNothing) {
  table.at(1).score = 500;
  table.at(1).name = "Ann";
  const HighScoreTable before = table;
  game.Click(MenuCommand::ScoreList);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, "Score list");
  EXPECT_EQ(platform.boxes[0].text, ScoreListText(before));
  EXPECT_EQ(platform.boxes[0].layout, BoxText::Columns);  // its columns need a fixed pitch
  EXPECT_EQ(table, before);
}

TEST_F(CommandTest, VerShowsThreeLines) {
  game.Click(MenuCommand::Version);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, "Drovik Version");
  const std::string& text = platform.boxes[0].text;
  EXPECT_EQ(text.rfind("Drovik Version 2.00\r", 0), 0u);
  // Two returns and none at the end make three lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST_F(CommandTest, ABoxOpenedDuringARunHoldsItAndTheRunGoesOn) {
  game.Load();
  game.Paint();
  // A score of -1 means that the box has not been posted yet; the callback uses it to record the
  // score once only.
  int16_t scoreAtBox = -1;
  // Click returns only when the run is over, so the run has to be steered from inside its own
  // event pumping. The box is asked for at 25, the score noted at 26, and the run ended by hitFlag
  // two points later, which proves that it went on.
  platform.onPump = [&](FakePlatform& p, int n) {
    if (n == 25) p.Post(MenuChosen{MenuCommand::Version});
    if (n == 26 && scoreAtBox < 0) scoreAtBox = run.score;
    if (scoreAtBox >= 0 && run.score == scoreAtBox + 2) run.hitFlag = true;
  };
  game.Click(MenuCommand::Start);
  EXPECT_EQ(platform.boxes.size(), 1u);
  EXPECT_GE(scoreAtBox, 0);
  // The first 2 is the wait before hitFlag is raised, the second what the score still gains before
  // the run stops.
  EXPECT_EQ(run.score, scoreAtBox + 2 + 2);
}

TEST_F(CommandTest, ExitEndsTheProgramEvenDuringARunWithoutSaving) {
  game.Load();
  game.Paint();
  platform.onPump = [&](FakePlatform& p, int n) {
    if (n == 10) p.Post(MenuChosen{MenuCommand::Exit});
  };
  // The end of the program travels as an exception out of the event pump, through the run and out
  // of Click, so no code after the run gets to save.
  EXPECT_THROW(game.Click(MenuCommand::Start), ProgramEnd);
  EXPECT_EQ(platform.exitCode, 0);
  EXPECT_EQ(platform.Count("UpdateAtomically"), 0);
  EXPECT_TRUE(platform.boxes.empty());
  // Closing the window from its frame is the same.
  platform.Post(CloseAsked{});
  // Post only queues the request; it takes effect when the events are pumped.
  EXPECT_THROW(platform.PumpEvents(), ProgramEnd);
}

}  // namespace
}  // namespace drovik::test
