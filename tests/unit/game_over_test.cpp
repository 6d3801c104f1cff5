// The end of a run: the result screen, the name, the save, and the Escape key.
#include <fstream>
#include <optional>
#include <sstream>

#include "results/game_over.h"
#include "scoring/grades.h"
#include "scoring/score_code.h"
#include "storage/score_file.h"
#include "support/game_fixture.h"
#include "support/table_rows.h"
#include "text/num_text.h"

namespace drovik::test {
namespace {

class GameOverTest : public GameTest {
 protected:
  // Brings the game past loading and its first paint, then empties the log, so that the tests see
  // only what the end of a run does.
  GameOverTest() {
    game.Load();
    game.Paint();
    platform.log.clear();
  }
  // Fills from entry 1 down with names P1, P2 and stamps S1, S2, so a test can tell where an entry
  // moved. Entries past the list keep what they held; the list must not be longer than the table.
  void FillTable(std::initializer_list<int32_t> scores) {
    int i = 1;
    for (int32_t s : scores) {
      table.at(i).score = s;
      table.at(i).name = "P" + std::to_string(i);
      table.at(i).stamp = "S" + std::to_string(i);
      ++i;
    }
  }
  // Runs the sequence on the game's own play state, table and score file. The qualified name is
  // needed because this method hides the function it calls.
  GameOverResult GameOver() {
    return drovik::GameOver(platform.platform(), canvas, GameAccess::play(game), table,
                            GameAccess::scoreFile(game));
  }
  // What the sequence did that a player sees or keeps, in order; persistent copies left out.
  std::vector<std::string> Sequence() const {
    std::vector<std::string> steps;
    std::string previous;
    for (const std::string& line : platform.log) {
      const bool seen = line.rfind("DrawText@", 0) == 0 || line == "Beep" ||
                        line.rfind("InputBox", 0) == 0 || line.rfind("UpdateAtomically", 0) == 0 ||
                        line.rfind("ShowCursor", 0) == 0;
      // With persistent drawing on, a text is logged twice in a row, once for each image. Only a
      // line equal to the one directly before it is dropped, so a step repeated later still shows
      // up.
      if (seen && line != previous) steps.push_back(line);
      previous = line;
    }
    return steps;
  }
  // The lookup throws when no file was written, so a test that expects a save stops here and does
  // not compare empty bytes.
  std::string SavedBytes() const { return platform.files.at(ScoreFile()); }
};

// 698 plus the bonus of 2 is 700, which ties with entries 2 and 3. A new score goes below its
// equals, so it takes place 4, the 300 of P4 moves down to 5 and the last entry drops out.
TEST_F(GameOverTest, ARankedScoreGetsTheWholeSequenceInOrder) {
  FillTable({900, 700, 700, 300, 0});
  run.score = 698;
  platform.inputAnswers = {"Kai"};
  GameOver();
  const std::string code = MakeScoreCode(700);
  const std::vector<std::string> expected = {"ShowCursor(1)=1",
                                             "DrawText@100,100:Score  700   ( Best  900 )",
                                             "Beep",
                                             "DrawText@100,120:Lank in !  :  4th",
                                             "DrawText@100,140:Good!   Lank:C",
                                             "DrawText@100,160:Password : " + code,
                                             "InputBox(You did it!)",
                                             "UpdateAtomically(" + ScoreFile() + ")"};
  EXPECT_EQ(Sequence(), expected);
  EXPECT_EQ(run.score, 700);
  ASSERT_EQ(platform.inputBoxes.size(), 1u);
  EXPECT_EQ(platform.inputBoxes[0].text, "Entry your name!\rYou're No. 4\r\rCurrent score: 700");
  EXPECT_EQ(table.at(4).name, "Kai");
  EXPECT_EQ(table.at(5).name, "P4");
  EXPECT_TRUE(platform.boxes.empty());
  // What was saved is what the table holds.
  HighScoreTable loaded;
  EXPECT_EQ(ParseScoreFile(SavedBytes(), loaded), LoadOutcome::Ok);
  EXPECT_EQ(loaded, table);
}

// Another game saved while this one ran: the save goes into the file's table as it is now, with
// the usual rule, and that table is the game's from then on.
TEST_F(GameOverTest, WhatAnotherGameSavedMeanwhileIsKept) {
  struct Case {
    const char* what;
    std::vector<TableRow> theirs;
    int16_t score;  // before the bonus
    std::vector<TableRow> expected;
  };
  const Case cases[] = {
      {"both ranked",
       {{800, "t", "Other"}},
       598,
       {{800, "t", "Other"}, {600, "2026/12/16 15:00:00", "Kai"}}},
      {"ours now below five better ones",
       {{900, "t", "A"}, {800, "t", "B"}, {700, "t", "C"}, {650, "t", "D"}, {620, "t", "E"}},
       598,
       {{900, "t", "A"}, {800, "t", "B"}, {700, "t", "C"}, {650, "t", "D"}, {620, "t", "E"}}},
      {"ours not ranked here, theirs kept", {{800, "t", "Other"}}, 0, {{800, "t", "Other"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    Game g(p.platform());
    p.Attach(&g);
    g.Load();
    g.Paint();  // no file yet: an empty table
    // This is the game's view before the save, and its X rows must not reach the file. The run's
    // 600 ranks here below the equal 600, which is what earns it a try at the file's table.
    GameAccess::table(g) = MakeTable(
        {{900, "x", "X"}, {800, "x", "X"}, {700, "x", "X"}, {600, "x", "X"}, {500, "x", "X"}});
    // A run of 0 ends at 2 and cannot rank among scores of 9000. It would fit in the other game's
    // table, which has one row, but a score not ranked here is not entered there either.
    if (c.score == 0)
      GameAccess::table(g) = MakeTable({{9000, "x", "X"},
                                        {9000, "x", "X"},
                                        {9000, "x", "X"},
                                        {9000, "x", "X"},
                                        {9000, "x", "X"}});
    const std::string path = *p.dataFolder + "/drovik21.ini";
    // Puts the other game's file in place just before the update, after this game has already
    // found no file at its first paint. The save must therefore read the file again and not write
    // out the table it has in memory.
    p.beforeUpdate = [&](FakePlatform& fake) {
      fake.files[path] = ScoreFileBytes(MakeTable(c.theirs));
    };
    p.inputAnswers = {"Kai"};
    GameAccess::run(g).score = c.score;
    drovik::GameOver(p.platform(), GameAccess::canvas(g), GameAccess::play(g), GameAccess::table(g),
                     GameAccess::scoreFile(g));
    HighScoreTable saved;
    ASSERT_EQ(ParseScoreFile(p.files.at(path), saved), LoadOutcome::Ok);
    EXPECT_EQ(saved, MakeTable(c.expected));
    // The game takes over the merged table as well, so a later save or display starts from what
    // the file holds.
    EXPECT_EQ(GameAccess::table(g), saved);
    EXPECT_TRUE(p.boxes.empty());
  }
}

TEST_F(GameOverTest, AnUnrankedScoreGetsNoRankLineNoDialogButIsStillSaved) {
  FillTable({900, 800, 700, 600, 500});
  run.score = 40;
  GameOver();
  // 42 is below the lowest entry, so the rank line and the name box are missing and the verdict
  // moves up from row 120's successor at 140 to row 120 itself. The password stays at row 160 and
  // the file is still written.
  const std::vector<std::string> expected = {"ShowCursor(1)=1",
                                             "DrawText@100,100:Score  42   ( Best  900 )",
                                             "Beep",
                                             "DrawText@100,120:Too bad!   Lank:D--",
                                             "DrawText@100,160:Password : " + MakeScoreCode(42),
                                             "UpdateAtomically(" + ScoreFile() + ")"};
  EXPECT_EQ(Sequence(), expected);
  EXPECT_FALSE(SavedBytes().empty());
}

// What the sequence did comes back as values: nobody has to look for the run in the table.
TEST_F(GameOverTest, TheResultTellsTheScoreTheRankTheEntryAndTheSave) {
  struct Case {
    const char* what;
    int16_t score;
    const char* answer;
    const char* writeFailure;
    // Ranks count from 1; 0 means the score did not enter the table, and then there is no entry
    // either.
    uint8_t rank;
    std::optional<HighScoreEntry> entry;
  };
  const Case cases[] = {
      {"ranked and saved", 698, "Kai", "", 4, HighScoreEntry{700, platform.now, "Kai"}},
      {"ranked, no name", 698, "", "", 4, HighScoreEntry{700, platform.now, "Unknown"}},
      {"not ranked", 40, "", "", 0, std::nullopt},
      {"ranked, not saved", 698, "Kai", "disk full", 4, HighScoreEntry{700, platform.now, "Kai"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each ranked case inserts an entry, so the table is filled again to make 700 come fourth
    // every time.
    FillTable({900, 700, 700, 300, 100});
    run.score = c.score;
    platform.inputAnswers = {c.answer};
    // An empty text lets the write succeed. With a reason set, the result carries that reason,
    // while the entry still stays in the table.
    platform.writeFailure = c.writeFailure;
    const GameOverResult result = GameOver();
    EXPECT_EQ(result.finalScore, c.score + 2);
    EXPECT_EQ(result.scoreCode, MakeScoreCode(static_cast<int16_t>(c.score + 2)));
    EXPECT_EQ(result.rank, c.rank);
    EXPECT_EQ(result.entry, c.entry);
    if (c.entry) {
      EXPECT_EQ(table.at(c.rank), *c.entry);
    }
    EXPECT_EQ(result.saved, std::string(c.writeFailure).empty());
    EXPECT_EQ(result.whyNotSaved, c.writeFailure);
  }
}

// With an empty table, 3 becomes 5 and is itself the best score shown, so the line must be made
// after the insertion. In the second case 500 ties with the first entry and comes second.
TEST_F(GameOverTest, TheBestScoreIsReadAfterTheInsertion) {
  struct Case {
    std::initializer_list<int32_t> table;
    int16_t score;
    std::string scoreLine, rankLine;
  };
  for (const Case& c :
       {Case{{0, 0, 0, 0, 0}, 3, "Score  5   ( Best  5 )", "High Score !  :  1st"},
        Case{{500, 100, 0, 0, 0}, 498, "Score  500   ( Best  500 )", "Lank in !  :  2nd"}}) {
    FillTable(c.table);
    run.score = c.score;
    // Drops the texts of the case before, so the indexes below count from this case's first line.
    // Each text is logged twice, which puts the rank line at index 2.
    platform.log.clear();
    GameOver();
    const std::vector<std::string> texts = TextsDrawn();
    EXPECT_EQ(texts[0], "100,100:" + c.scoreLine);
    EXPECT_EQ(texts[2], "100,120:" + c.rankLine);
  }
}

TEST_F(GameOverTest, TheResultScreenIsKept) {
  run.score = 10;
  GameOver();
  EXPECT_TRUE(canvas.persistent());
  const Surface& kept = platform.PersistentSurface();
  const Surface& shown = platform.VisibleSurface();
  EXPECT_TRUE(std::equal(kept.pixels, kept.pixels + 450 * 300, shown.pixels));
  // Two blank images would also be equal; this makes sure that something white was really drawn.
  EXPECT_NE(std::count(kept.pixels, kept.pixels + 450 * 300, 0xFFFFFFu), 0);
}

TEST(VerdictTest, BothSidesOfEveryBound) {
  // Top down: a final score above a bound gets its line; the bound itself falls to the next.
  struct Row {
    int32_t above;
    const char* line;
  };
  const Row rows[] = {{10000, "See you again next Drovik3!   Lank:?"},
                      {8300, "You overed human!   Lank:?"},
                      {7500, "You are Drovik master!   Lank:?"},
                      {7000, "You must be god!   Lank:SSS+"},
                      {6500, "Great! Greater! Greatest!   Lank:SSS"},
                      {6000, "I can't belive!   Lank:SS++"},
                      {5500, "Perfect!!   Lank:SS+"},
                      {5000, "Perfect!   Lank:SS"},
                      {4500, "Year!!   Lank:S++"},
                      {4000, "Excellent!   Lank:S+"},
                      {3500, "Fantastic!   Lank:S"},
                      {3000, "You did it!   Lank:A++"},
                      {2600, "Great!   Lank:A+"},
                      {2300, "OK!   Lank:A"},
                      {2000, "Nice control!   Lank:A-"},
                      {1700, "Sharp!   Lank:B+"},
                      {1350, "Okey!   Lank:B"},
                      {1050, "Welldone!   Lank:B-"},
                      {800, "Good!   Lank:C+"},
                      {580, "Good!   Lank:C"},
                      {380, "keep it!   Lank:C-"},
                      {270, "Come on!   Lank:D+"},
                      {150, "Be more cool!   Lank:D"},
                      {80, "Uncool..   Lank:D-"}};
  const char* const lowest = "Too bad!   Lank:D--";
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The bound itself belongs to the next row down: 8301 gives the 8300 row's line, but 8300
    // gives the 7500 row's line. Below the last bound, 80, comes the lowest verdict.
    const char* const below = i + 1 < std::size(rows) ? rows[i + 1].line : lowest;
    EXPECT_EQ(VerdictLine(rows[i].above + 1), rows[i].line) << rows[i].above + 1;
    EXPECT_EQ(VerdictLine(rows[i].above), below) << rows[i].above;
  }
  // Scores far below the last bound, down to the smallest 16-bit value, must still get a line.
  for (int32_t score : {1, 0, -1, -32768}) EXPECT_EQ(VerdictLine(score), lowest) << score;
  EXPECT_EQ(VerdictLine(32767), rows[0].line);
}

TEST_F(GameOverTest, AnEmptyOrCancelledNameBecomesUnknown) {
  struct Case {
    std::string typed, stored;
  };
  // Control characters are removed first and emptiness is tested afterwards, so a name of only tab
  // and line ends becomes Unknown too. Spaces, commas and quotes are kept as typed.
  for (const Case& c :
       {Case{"", "Unknown"}, Case{"\t\r\n", "Unknown"}, Case{"Ann\tLee\r\n", "AnnLee"},
        Case{" 名前 ", " 名前 "}, Case{"Smith, J. \"7\"", "Smith, J. \"7\""}}) {
    // Without this the 102 of the case before would still hold entry 1, and the new 102, going
    // below its equal, would land in entry 2.
    table.ClearEntry(1);
    run.score = 100;
    platform.inputAnswers = {c.typed};
    GameOver();
    EXPECT_EQ(table.at(1).name, c.stored) << c.typed;
  }
}

// The bonus is 2, but the sum stops at 32767, the largest 16-bit value: 32765 still gets all of
// it, 32766 only 1 and 32767 nothing.
TEST(BonusTest, TheFinalScoreNeverWraps) {
  struct Case {
    int16_t before, after;
  };
  for (const Case& c : {Case{0, 2}, Case{-5, -3}, Case{32764, 32766}, Case{32765, 32767},
                        Case{32766, 32767}, Case{32767, 32767}})
    EXPECT_EQ(AddBonus(c.before), c.after) << c.before;
}

using EscapeTest = GameOverTest;

TEST_F(EscapeTest, BeforeAnyRunScoresTwoAsksTheNameSavesAndEnds) {
  platform.inputAnswers = {"Early"};
  platform.Post(KeyPressed{27, 1});  // Shift is not looked at
  // The posted key is handled inside the pump, and the program's end comes out of it as an
  // exception, so everything below describes the state at that moment.
  EXPECT_THROW(platform.PumpEvents(), ProgramEnd);
  EXPECT_EQ(platform.exitCode, 0);
  EXPECT_EQ(run.score, 2);
  EXPECT_EQ(table.at(1).score, 2);
  EXPECT_EQ(table.at(1).name, "Early");
  const std::vector<std::string> texts = TextsDrawn();
  // A score of 2 beats an empty entry and ranks first, so the rank line takes row 120 and the
  // verdict stands at 140.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "100,140:Too bad!   Lank:D--"), texts.end());
  EXPECT_EQ(platform.Count("UpdateAtomically"), 1);
  // Ending must be the last thing logged; a save after it would never happen in a real run.
  EXPECT_EQ(platform.log.back(), "EndNow(0)");
}

TEST_F(EscapeTest, AfterARunAddsTheBonusAgain) {
  run.score = 50;  // a finished run's final score
  platform.Post(KeyPressed{27});
  EXPECT_THROW(platform.PumpEvents(), ProgramEnd);
  // The sequence does not remember that 50 already includes a bonus, so Escape adds 2 once more.
  EXPECT_EQ(run.score, 52);
}

TEST_F(EscapeTest, DuringARunEndsWithoutAnotherStep) {
  // Set by the hook at pump 30. Left at -1 it would show that the run never got that far, since
  // the score check below would then expect 1.
  int16_t scoreAtEscape = -1;
  platform.onPump = [&](FakePlatform& p, int n) {
    if (n == 30) {
      scoreAtEscape = run.score;
      p.Post(KeyPressed{27});
    }
  };
  // The whole run takes place inside this call, which is why the end of the program comes out of
  // Click.
  EXPECT_THROW(game.Click(MenuCommand::Start), ProgramEnd);
  // Exactly the bonus and nothing else: one more step of the run after the key could have changed
  // the score.
  EXPECT_EQ(run.score, scoreAtEscape + 2);
  EXPECT_FALSE(run.playing);
  // The run hides the pointer and holds it in the lane; ending in the middle must show it again
  // and set it free.
  EXPECT_EQ(platform.displayCount, 1);
  EXPECT_FALSE(platform.clipped);
  EXPECT_EQ(platform.Count("UpdateAtomically"), 1);
}

TEST_F(EscapeTest, OtherKeysDoNothing) {
  for (int16_t key : {int16_t{13}, int16_t{32}, int16_t{65}, int16_t{112}, int16_t{0}}) {
    game.KeyDown(key, 0);
  }
  // The fixture emptied the log, so an empty log here means that none of these keys drew, saved or
  // ended anything.
  EXPECT_TRUE(platform.log.empty());
}

}  // namespace
}  // namespace drovik::test
