// The window: drawing operations, start-up and its refusals, the data directory.
#include <fstream>

#include "support/game_fixture.h"

namespace drovik::test {
namespace {

using WindowTest = GameTest;

// Colours use 24 bits, with red highest and blue lowest, so none of them can be confused with the
// -1 that ReadPixel gives outside the field.
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kLightBlue = 0x0000FF;

TEST_F(WindowTest, ReadPixelGivesMinusOneOutsideAndZeroForBlack) {
  struct Case {
    float x, y;
    int32_t expected;
  };
  // Coordinates are rounded before they are tested against the 450 by 300 field: 449.4 becomes 449
  // and -0.5 becomes 0, both inside, while 450 and 300 are the first values outside.
  for (const Case& c : {Case{-1, 0, -1}, Case{0, -1, -1}, Case{450, 0, -1}, Case{0, 300, -1},
                        Case{449.4f, 299.4f, 0}, Case{0, 0, 0}, Case{-0.5f, 0, 0}}) {
    EXPECT_EQ(form.ReadPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST_F(WindowTest, PlotPointSetsOnePixelAndMovesTheTextPosition) {
  form.PlotPoint(10, 20, 0x00FF00);
  EXPECT_EQ(form.ReadPixel(10, 20), 0x00FF00);
  EXPECT_EQ(form.ReadPixel(11, 20), 0);
  EXPECT_EQ(form.ReadPixel(10, 21), 0);
  EXPECT_EQ(form.textX(), 10);
  EXPECT_EQ(form.textY(), 20);
  // Fractions round to the nearest pixel, halves to the even one.
  form.PlotPoint(30.5f, 40.5f, kWhite);
  EXPECT_EQ(form.ReadPixel(30, 40), static_cast<int32_t>(kWhite));
}

TEST_F(WindowTest, DrawCircleHasAColouredRimAroundAWhiteFill) {
  form.DrawCircle(100, 100, 5, kLightBlue);
  for (auto [x, y] : {std::pair{95, 100}, {105, 100}, {100, 95}, {100, 105}})
    EXPECT_EQ(form.ReadPixel(x, y), static_cast<int32_t>(kLightBlue)) << x << "," << y;
  // The point 103, 103 lies about 4.2 from the centre, inside the rim of radius 5.
  for (auto [x, y] : {std::pair{100, 100}, {96, 100}, {103, 103}})
    EXPECT_EQ(form.ReadPixel(x, y), static_cast<int32_t>(kWhite)) << x << "," << y;
  // The point 105, 105 is in the corner of the circle's bounding square, about 7.1 from the
  // centre, and must stay unpainted.
  for (auto [x, y] : {std::pair{94, 100}, {106, 100}, {105, 105}})
    EXPECT_EQ(form.ReadPixel(x, y), 0) << x << "," << y;
  EXPECT_EQ(form.textX(), 100);
  EXPECT_EQ(form.textY(), 100);
}

TEST_F(WindowTest, TheMarkCoversRowsOneToFiveBelowThePointerOnly) {
  // Radius 2 around row 223 reaches from 221 to 225. The pointer is at row 220, and its own pixel
  // must stay black.
  form.DrawCircle(200, 223, 2, kWhite);
  EXPECT_EQ(form.ReadPixel(200, 220), 0);
  for (int y = 221; y <= 225; ++y) EXPECT_NE(form.ReadPixel(200, y), 0) << y;
  EXPECT_EQ(form.ReadPixel(200, 226), 0);
}

TEST_F(WindowTest, PersistentDrawingDecidesWhatIsKept) {
  Surface& kept = platform.PersistentSurface();
  form.PlotPoint(5, 5, kWhite);  // off: the visible area only
  EXPECT_EQ(kept.At(5, 5), 0u);
  form.SetPersistent(true);
  form.PlotPoint(6, 6, kWhite);
  EXPECT_EQ(kept.At(6, 6), kWhite);
  EXPECT_EQ(form.ReadPixel(6, 6), static_cast<int32_t>(kWhite));

  form.SetPersistent(false);
  form.ClearSurface();  // off: the kept image survives
  EXPECT_EQ(form.ReadPixel(6, 6), 0);
  EXPECT_EQ(kept.At(6, 6), kWhite);
  form.SetPersistent(true);
  form.PlotPoint(20, 30, kWhite);
  // With the setting on, the same call also wipes the kept point that the clear above spared. In
  // both modes it acts on the visible image, and it takes the text position from 20, 30 back to 0,
  // 0.
  form.ClearSurface();
  EXPECT_EQ(kept.At(6, 6), 0u);
  EXPECT_EQ(form.textX(), 0);
  EXPECT_EQ(form.textY(), 0);
}

TEST_F(WindowTest, PrintLineStartsLinesAtTheLeftEdgeAfterACarriageReturn) {
  const int32_t h = FakePlatform::kLineHeight;
  // A black point on a black field changes no pixel and serves only to set the text position.
  form.PlotPoint(40, 20, 0);
  form.PrintLine("AB\rC");
  EXPECT_EQ(TextsDrawn(),
            (std::vector<std::string>{"40,20:AB", "0," + std::to_string(20 + h) + ":C"}));
  EXPECT_EQ(form.textX(), 0);
  EXPECT_EQ(form.textY(), 20 + 2 * h);
  // Only glyph pixels change: the blank between two characters keeps what stood there.
  form.PlotPoint(101, 105, 0x00FF00);
  // This has to follow the green point, since every PlotPoint moves the text position and the text
  // must start here for its blank to fall on 101, 105.
  form.PlotPoint(92, 100, 0);
  form.PrintLine("A A");
  EXPECT_EQ(form.ReadPixel(101, 105), 0x00FF00);
  EXPECT_EQ(form.ReadPixel(93, 103), static_cast<int32_t>(kWhite));
}

TEST_F(WindowTest, PrintLineOfANumberUsesItsNumberText) {
  form.PrintLine(100);
  form.PrintLine(-3);
  // The blank before 100 stands in the place of a minus sign. The second line is at 16, the line
  // height of the fake platform.
  EXPECT_EQ(TextsDrawn(), (std::vector<std::string>{"0,0: 100", "0,16:-3"}));
}

TEST_F(WindowTest, LoadCentresTheWindowOnTheScreen) {
  form.Load();
  EXPECT_EQ(form.fieldWidth, 450);
  EXPECT_EQ(form.fieldHeight, 300);
  const WindowGeometry g = platform.geometry;
  EXPECT_EQ(g.outerLeft, (g.screenWidth - g.outerWidth) / 2);
  EXPECT_EQ(g.outerLeft, 4260);
  EXPECT_EQ(g.outerTop, 3188);  // (11520 - 5145) / 2: half a twip goes to the even neighbour
  // The window is shown last, once it has been placed, so it does not appear elsewhere first and
  // then jump.
  EXPECT_EQ(platform.log.back(), "ShowWindow");
}

TEST_F(WindowTest, FirstPaintDrawsTheTitleBlockOnceWithPersistentDrawingOn) {
  form.Paint();
  // The second paint must add nothing: the counts below cover both calls.
  form.Paint();
  EXPECT_EQ(run.titleShown, 3);
  EXPECT_TRUE(form.persistent());
  const std::vector<std::string> texts = TextsDrawn();
  ASSERT_EQ(texts.size(), 4u);  // two lines, each on the visible and the kept image
  EXPECT_EQ(texts[0], "0,16:   Drovik Ver.2.00");
  EXPECT_EQ(texts[2].rfind("0,32:   ", 0), 0u);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(platform.Count("ClockSeed"), 1);
}

TEST_F(WindowTest, StartUpRefusesAWindowThatIsTooNarrowOrNotNormal) {
  const std::string narrow =
      "ｳｨﾝﾄﾞｳのｻｲｽﾞが外部から変更されているか、ﾌｫﾝﾄｻｲｽﾞが大きすぎるため実行できません\r"
      "Drovikの実行には、ﾌｫﾝﾄｻｲｽﾞが「小」に設定されている必要があります。";
  const std::string resized = "ｳｨﾝﾄﾞｳのｻｲｽﾞが外部から変更されているため実行できません";
  struct Case {
    int32_t outerWidth;
    WindowState state;
    std::string message;  // empty: the game starts
  };
  // The least width accepted is 6828. The width is tested before the state, so a window that is
  // both too narrow and maximized gets the message about the width.
  for (const Case& c :
       {Case{6828, WindowState::Normal, ""}, Case{6827, WindowState::Normal, narrow},
        Case{6840, WindowState::Minimized, resized}, Case{6840, WindowState::Maximized, resized},
        Case{6000, WindowState::Maximized, narrow}}) {
    FakePlatform p;
    RunState r;
    HighScoreTable t;
    Form1 f(p, r, t);
    // Set after the form is built, so the refusal depends on what the window is like when it is
    // first painted.
    p.geometry.outerWidth = c.outerWidth;
    p.geometry.state = c.state;
    if (c.message.empty()) {
      f.Paint();
      EXPECT_TRUE(p.boxes.empty());
      EXPECT_EQ(p.Count("ClockSeed"), 1);
      continue;
    }
    EXPECT_THROW(f.Paint(), ProgramEnd);
    ASSERT_EQ(p.boxes.size(), 1u) << c.outerWidth;
    EXPECT_EQ(p.boxes[0].title, "Drovik");
    EXPECT_EQ(p.boxes[0].text, c.message);
    // Differs from the 0 that the Exit command leaves, so a refused start can be told from a
    // normal end.
    EXPECT_NE(p.exitCode, 0);
    // The title block stands behind the box, and nothing follows the refusal.
    EXPECT_EQ(p.Count("DrawText"), 4);
    EXPECT_EQ(p.Count("ClockSeed"), 0);
  }
}

TEST_F(WindowTest, FirstPaintLoadsTheScoreFileOnlyWhenItExists) {
  form.Paint();
  EXPECT_EQ(platform.Count("FileExists(" + ScoreFile() + ")"), 1);
  EXPECT_EQ(platform.Count("ReadFile"), 0);
  EXPECT_TRUE(platform.boxes.empty());

  std::ofstream(ScoreFile(), std::ios::binary) << "not a score line\r\n";
  // The first paint of the fixture's form is spent, and only a first paint loads the file, so a
  // second form is needed. Its platform gets the same folder in order to find the file just
  // written.
  FakePlatform p;
  p.windowsDir = dataDir.path();
  RunState r;
  HighScoreTable t;
  // A score from before the load, to show that a damaged file empties the table.
  t.topScore[1] = 99;
  Form1 f(p, r, t);
  f.Paint();
  EXPECT_EQ(p.Count("ReadFile(" + ScoreFile() + ")"), 1);
  ASSERT_EQ(p.boxes.size(), 1u);
  EXPECT_EQ(p.boxes[0].text, "Drovikのスコアデータが壊れていました");
  EXPECT_EQ(t.topScore[1], 0);
}

TEST_F(WindowTest, GetWindowsDirGivesTheWholePathWhateverItsLength) {
  // Whatever the length, the path must come back whole, neither cut nor padded.
  for (const std::string& dir : {std::string("C:\\WINDOWS"), std::string(144, 'a'),
                                 std::string(145, 'b'), std::string(600, 'c')}) {
    platform.windowsDir = dir;
    EXPECT_EQ(form.GetWindowsDir(), dir) << dir.size();
  }
}

TEST_F(WindowTest, PaletteGivesTheBrightHalf) {
  EXPECT_EQ(Form1::PaletteColor(9), 0x0000FFu);
  EXPECT_EQ(Form1::PaletteColor(12), 0xFF0000u);
  EXPECT_EQ(Form1::PaletteColor(14), 0xFFFF00u);
  EXPECT_EQ(Form1::PaletteColor(15), 0xFFFFFFu);
}

TEST_F(WindowTest, RandomUnitStaysInItsRangeAndFollowsItsSeed) {
  form.SeedRandom(7);
  double first = form.RandomUnit();
  // Both start at the wrong end of the range, so the draws themselves have to move them.
  double lowest = 1, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const double r = form.RandomUnit();
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_GE(lowest, 0.0);
  EXPECT_LT(highest, 1.0);
  // Also rules out a generator that stays in range but covers only part of it.
  EXPECT_GT(highest, 0.99);
  form.SeedRandom(7);
  // Exact equality is right here: the same seed must restart the same sequence, bit for bit.
  EXPECT_EQ(form.RandomUnit(), first);
}

}  // namespace
}  // namespace drovik::test
