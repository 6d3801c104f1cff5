// The window: drawing operations, start-up and its refusals, the data directory.
#include <fstream>

#include "storage/score_file.h"
#include "support/game_fixture.h"

namespace drovik::test {
namespace {

using WindowTest = GameTest;

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kLightBlue = 0x0000FF;

TEST_F(WindowTest, ReadPixelGivesMinusOneOutsideAndZeroForBlack) {
  struct Case {
    float x, y;
    int32_t expected;
  };
  // The field is 450 by 300, so 449 and 299 are the last coordinates inside it. Rounding comes
  // before the bounds check: 449.4 becomes 449, and -0.5 becomes 0, its even neighbour, so both
  // read a black pixel and not -1.
  for (const Case& c : {Case{-1, 0, -1}, Case{0, -1, -1}, Case{450, 0, -1}, Case{0, 300, -1},
                        Case{449.4f, 299.4f, 0}, Case{0, 0, 0}, Case{-0.5f, 0, 0}}) {
    EXPECT_EQ(canvas.ReadPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST_F(WindowTest, PlotPointSetsOnePixelAndMovesTheTextPosition) {
  canvas.PlotPoint(10, 20, 0x00FF00);
  EXPECT_EQ(canvas.ReadPixel(10, 20), 0x00FF00);
  EXPECT_EQ(canvas.ReadPixel(11, 20), 0);
  EXPECT_EQ(canvas.ReadPixel(10, 21), 0);
  EXPECT_EQ(canvas.textX(), 10);
  EXPECT_EQ(canvas.textY(), 20);
  // Fractions round to the nearest pixel, halves to the even one.
  canvas.PlotPoint(30.5f, 40.5f, kWhite);
  // 30.5 and 40.5 lie halfway, and 30 and 40 are the even neighbours; rounding halves up would
  // have put the pixel at 31, 41.
  EXPECT_EQ(canvas.ReadPixel(30, 40), static_cast<int32_t>(kWhite));
}

TEST_F(WindowTest, DrawCircleHasAColouredRimAroundAWhiteFill) {
  canvas.DrawCircle(100, 100, 5, kLightBlue);
  for (auto [x, y] : {std::pair{95, 100}, {105, 100}, {100, 95}, {100, 105}})
    EXPECT_EQ(canvas.ReadPixel(x, y), static_cast<int32_t>(kLightBlue)) << x << "," << y;
  // With radius 5, (103, 103) is about 4.2 from the centre and falls in the fill, while the corner
  // (105, 105) below is about 7.1 away and must stay black.
  for (auto [x, y] : {std::pair{100, 100}, {96, 100}, {103, 103}})
    EXPECT_EQ(canvas.ReadPixel(x, y), static_cast<int32_t>(kWhite)) << x << "," << y;
  for (auto [x, y] : {std::pair{94, 100}, {106, 100}, {105, 105}})
    EXPECT_EQ(canvas.ReadPixel(x, y), 0) << x << "," << y;
  EXPECT_EQ(canvas.textX(), 100);
  EXPECT_EQ(canvas.textY(), 100);
}

TEST_F(WindowTest, TheMarkCoversRowsOneToFiveBelowThePointerOnly) {
  // Centre 223 and radius 2 span rows 221 to 225, which are rows one to five below a pointer at
  // row 220.
  canvas.DrawCircle(200, 223, 2, kWhite);
  EXPECT_EQ(canvas.ReadPixel(200, 220), 0);
  for (int y = 221; y <= 225; ++y) EXPECT_NE(canvas.ReadPixel(200, y), 0) << y;
  EXPECT_EQ(canvas.ReadPixel(200, 226), 0);
}

TEST_F(WindowTest, PersistentDrawingDecidesWhatIsKept) {
  Surface& kept = platform.PersistentSurface();
  canvas.PlotPoint(5, 5, kWhite);  // off: the visible area only
  EXPECT_EQ(kept.At(5, 5), 0u);
  canvas.SetPersistent(true);
  canvas.PlotPoint(6, 6, kWhite);
  EXPECT_EQ(kept.At(6, 6), kWhite);
  EXPECT_EQ(canvas.ReadPixel(6, 6), static_cast<int32_t>(kWhite));

  canvas.SetPersistent(false);
  // ClearSurface follows the same switch as PlotPoint: with it off only the visible pixel goes,
  // with it on the kept one goes too.
  canvas.ClearSurface();  // off: the kept image survives
  EXPECT_EQ(canvas.ReadPixel(6, 6), 0);
  EXPECT_EQ(kept.At(6, 6), kWhite);
  canvas.SetPersistent(true);
  // This point moves the text position to (20, 30), so the zeros checked at the end can only come
  // from ClearSurface putting it back.
  canvas.PlotPoint(20, 30, kWhite);
  canvas.ClearSurface();
  EXPECT_EQ(kept.At(6, 6), 0u);
  EXPECT_EQ(canvas.textX(), 0);
  EXPECT_EQ(canvas.textY(), 0);
}

TEST_F(WindowTest, PrintLineStartsLinesAtTheLeftEdgeAfterACarriageReturn) {
  const int32_t h = FakePlatform::kLineHeight;
  // Plotting in black is used here just to set the text position; it leaves no mark on the black
  // field.
  canvas.PlotPoint(40, 20, 0);
  canvas.PrintLine("AB\rC");
  EXPECT_EQ(TextsDrawn(),
            (std::vector<std::string>{"40,20:AB", "0," + std::to_string(20 + h) + ":C"}));
  EXPECT_EQ(canvas.textX(), 0);
  // Two line heights down: one for the carriage return inside the text and one for the end of the
  // line that PrintLine adds itself.
  EXPECT_EQ(canvas.textY(), 20 + 2 * h);
  // Only glyph pixels change: the blank between two characters keeps what stood there.
  canvas.PlotPoint(101, 105, 0x00FF00);
  // Moves the start of the text to (92, 100), so that the green pixel at column 101 stands under
  // the blank and column 93 under the first A.
  canvas.PlotPoint(92, 100, 0);
  canvas.PrintLine("A A");
  EXPECT_EQ(canvas.ReadPixel(101, 105), 0x00FF00);
  EXPECT_EQ(canvas.ReadPixel(93, 103), static_cast<int32_t>(kWhite));
}

TEST_F(WindowTest, PrintLineOfANumberUsesItsNumberText) {
  canvas.PrintLine(100);
  canvas.PrintLine(-3);
  // A number that is not negative carries a leading space where the minus sign would stand, so 100
  // prints as " 100" and -3 as "-3".
  EXPECT_EQ(TextsDrawn(), (std::vector<std::string>{"0,0: 100", "0,16:-3"}));
}

// Left is (1024 - 456) / 2 = 284 plus the 3-pixel border, 287. Top is (768 - 343) / 2 = 212 with
// the half dropped, plus 3 for the border and 37 for caption and menu bar, 252. The move is logged
// before the window is shown.
TEST_F(WindowTest, LoadCentresTheWindowOnTheScreen) {
  game.Load();
  EXPECT_EQ(canvas.fieldWidth(), 450);
  EXPECT_EQ(canvas.fieldHeight(), 300);
  // The outer frame, 456 x 343 pixels, centred on 1024 x 768; the client stands one border in
  // and the caption and menu bar down.
  EXPECT_EQ(platform.log.end()[-2], "MoveWindow(287,252)");
  EXPECT_EQ(platform.log.back(), "ShowWindow");
}

TEST_F(WindowTest, FirstPaintDrawsTheTitleBlockOnceWithPersistentDrawingOn) {
  game.Paint();
  game.Paint();
  EXPECT_TRUE(game.titleShown());
  EXPECT_TRUE(canvas.persistent());
  const std::vector<std::string> texts = TextsDrawn();
  ASSERT_EQ(texts.size(), 4u);  // two lines, each on the visible and the kept image
  // Each line goes to both images before the next one starts, so indexes 0 and 2 are the first
  // copies of the two lines.
  EXPECT_EQ(texts[0], "0,16:   Drovik Ver.2.00");
  EXPECT_EQ(texts[2].rfind("0,32:   ", 0), 0u);
  EXPECT_TRUE(platform.boxes.empty());
  // The second Paint must not seed the random numbers again, just as it must not draw the title
  // again.
  EXPECT_EQ(platform.Count("ClockSeed"), 1);
}

TEST_F(WindowTest, StartUpRefusesAWindowThatIsTooNarrowOrNotNormal) {
  const std::string narrow =
      "ｳｨﾝﾄﾞｳのｻｲｽﾞが外部から変更されているか、ﾌｫﾝﾄｻｲｽﾞが大きすぎるため実行できません\r"
      "Drovikの実行には、ﾌｫﾝﾄｻｲｽﾞが「小」に設定されている必要があります。";
  const std::string resized = "ｳｨﾝﾄﾞｳのｻｲｽﾞが外部から変更されているため実行できません";
  // The outer width, the client and a 3-pixel border a side, must reach 6828 twips at 15 a
  // pixel: 455.2 pixels, so a client of 450 plays and one of 449 does not.
  struct Case {
    int32_t clientWidth;
    WindowState state;
    std::string message;  // empty: the game starts
  };
  // At 15 twips a pixel a client of 450 gives 456 * 15 = 6840, enough, and 449 gives 455 * 15 =
  // 6825, too little. The last case is both narrow and maximized and expects the narrow message,
  // so the width is checked before the state.
  for (const Case& c :
       {Case{450, WindowState::Normal, ""}, Case{449, WindowState::Normal, narrow},
        Case{450, WindowState::Minimized, resized}, Case{450, WindowState::Maximized, resized},
        Case{400, WindowState::Maximized, narrow}}) {
    // Start-up happens once per game, on its first paint, so each case needs a new platform and
    // game, with the geometry set before Paint is called.
    FakePlatform p;
    Game f(p.platform());
    p.geometry.clientWidth = c.clientWidth;
    p.geometry.state = c.state;
    if (c.message.empty()) {
      f.Paint();
      EXPECT_TRUE(p.boxes.empty());
      EXPECT_EQ(p.Count("ClockSeed"), 1);
      continue;
    }
    EXPECT_THROW(f.Paint(), ProgramEnd);
    ASSERT_EQ(p.boxes.size(), 1u) << c.clientWidth;
    EXPECT_EQ(p.boxes[0].title, "Drovik");
    EXPECT_EQ(p.boxes[0].text, c.message);
    EXPECT_NE(p.exitCode, 0);
    // The title block stands behind the box, and nothing follows the refusal.
    EXPECT_EQ(p.Count("DrawText"), 4);
    EXPECT_EQ(p.Count("ClockSeed"), 0);
  }
}

TEST_F(WindowTest, FirstPaintLoadsTheScoreFileOnlyWhenItExists) {
  game.Paint();
  EXPECT_EQ(platform.Count("FileExists(" + ScoreFile() + ")"), 1);
  EXPECT_EQ(platform.Count("ReadFile"), 0);
  EXPECT_TRUE(platform.boxes.empty());

  FakePlatform p;
  p.files[ScoreFile()] = "not a score line\r\n";
  Game f(p.platform());
  // A score planted before the file is read: a damaged file must leave the table empty, so entry 1
  // ends at 0 and not at 99.
  GameAccess::table(f).at(1).score = 99;
  f.Paint();
  EXPECT_EQ(p.Count("ReadFile(" + ScoreFile() + ")"), 1);
  ASSERT_EQ(p.boxes.size(), 1u);
  EXPECT_EQ(p.boxes[0].text, "Drovikのスコアデータが壊れていました");
  EXPECT_EQ(f.table().at(1).score, 0);
}

TEST_F(WindowTest, ASystemWithoutADataFolderStartsWithNoScoresAndSaysSoOnlyWhenSaving) {
  platform.dataFolder.reset();
  game.Paint();
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(platform.Count("FileExists"), 0);
  game.KeyDown(0, 0);  // nothing
  // Escape runs the game-over sequence, which tries to save before it ends the program; that is
  // the first moment the missing folder matters.
  EXPECT_THROW(game.KeyDown(27, 0), ProgramEnd);
  ASSERT_EQ(platform.boxes.size(), 1u);
  // Only the start of the text is compared, so the box may go on after the fixed message.
  EXPECT_EQ(platform.boxes[0].text.rfind(kSaveFailedMessage, 0), 0u);
  EXPECT_TRUE(platform.files.empty());
}

TEST_F(WindowTest, PaletteGivesTheBrightHalf) {
  EXPECT_EQ(Canvas::PaletteColor(9), 0x0000FFu);
  EXPECT_EQ(Canvas::PaletteColor(12), 0xFF0000u);
  EXPECT_EQ(Canvas::PaletteColor(14), 0xFFFF00u);
  EXPECT_EQ(Canvas::PaletteColor(15), 0xFFFFFFu);
}

TEST_F(WindowTest, RandomUnitStaysInItsRangeAndFollowsItsSeed) {
  GameAccess::random(game).Seed(7);
  double first = GameAccess::random(game).Next();
  double lowest = 1, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const double r = GameAccess::random(game).Next();
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_GE(lowest, 0.0);
  EXPECT_LT(highest, 1.0);
  // Without this bound a generator stuck in a small part of the range would still pass the two
  // checks above.
  EXPECT_GT(highest, 0.99);
  // The same seed must give the same first number again, even after 100000 draws in between.
  GameAccess::random(game).Seed(7);
  EXPECT_EQ(GameAccess::random(game).Next(), first);
}

}  // namespace
}  // namespace drovik::test
