// Runs: the lane, the pointer's display count, the timed loop, hits, score and difficulty.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "play/difficulty.h"
#include "play/play.h"
#include "play/window_rules.h"
#include "support/game_fixture.h"

namespace drovik::test {
namespace {

// Plays whole runs of the game on a fake platform and checks what they leave in the run state, the
// pixels and the call log. A run starts with a menu click that returns when the run is over, so a
// test acts from a script called at the event pumps: it sets positions, time or pixels at the
// first pump, watches for the score to change, then raises the hit flag. Without a hit the run
// would go on. The lane and difficulty rules are also tested directly, without a run.
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kLightBlue = 0x0000FF;

// A client coordinate as the drawing operations place it: nearest pixel, halves to even.
int32_t Px(double coordinate) {
  // The cast to float comes first, so halves are judged in single precision; 2.5 becomes 2 and 3.5
  // becomes 4 in the default rounding mode.
  return static_cast<int32_t>(std::nearbyint(static_cast<float>(coordinate)));
}

int NonBlackIn(const Surface& field, int32_t firstRow, int32_t rows) {
  int count = 0;
  for (int32_t y = firstRow; y < firstRow + rows; ++y) {
    const uint32_t* row = field.Address(0, y);
    count +=
        static_cast<int>(std::count_if(row, row + field.width, [](uint32_t p) { return p != 0; }));
  }
  return count;
}

class PlayTest : public GameTest {
 protected:
  PlayTest() {
    game.Load();
    game.Paint();
    platform.log.clear();
  }
  // Plays one run; `script` runs at every PumpEvents call and may end the run with Hit().
  void Play(std::function<void(int pump)> script) {
    platform.pumpCount = 0;
    platform.onPump = [script](FakePlatform&, int n) { script(n); };
    // The whole run happens inside this call; the script has to bring about a hit or it does not
    // return.
    game.Click(MenuCommand::Start);
    platform.onPump = nullptr;
  }
  // Stands in for a collision; a step already under way still runs to its end and is counted.
  void Hit() { run.hitFlag = true; }
  // Where the pointer's row lies in client pixels once the lane holds it.
  float LaneY() const { return static_cast<float>(platform.clip.top - platform.ClientOriginY()); }
};

// The lane stands by the window's outer frame: one 3-pixel border left of the client, and above
// it what the window system shows there, or the classic caption and menu bar where it shows none.
TEST(LaneTest, FollowsTheWindowAndWhatStandsAboveItsClientArea) {
  // Top and bottom of a lane are equal, so the pointer can move only along one row. Measured from
  // the outer frame, the lane runs from 5 to 452 pixels across, 260 down: 203 - 3 + 5 = 205 and
  // 200 - 40 + 260 = 420, where 40 is the classic height above the client.
  struct Case {
    int32_t clientLeft, clientTop;
    std::optional<int32_t> aboveClient;
    Rect32 lane;
  };
  // An outer corner at (3000, 2400) twips, 15 twips a pixel, is the pixel (200, 160).
  for (const Case& c :
       {Case{203, 200, std::nullopt, {205, 420, 652, 420}},
        Case{203, 185, 25, {205, 420, 652, 420}}, Case{203, 222, 62, {205, 420, 652, 420}},
        Case{-1917, 40, 40, {-1915, 260, -1468, 260}}}) {
    WindowGeometry g;
    g.clientLeft = c.clientLeft;
    g.clientTop = c.clientTop;
    g.aboveClient = c.aboveClient;
    EXPECT_EQ(LaneFor(g, 450, 300), c.lane) << c.clientLeft << "," << c.clientTop;
  }
}

TEST(LaneTest, CentringPutsTheOuterFrameInTheMiddleOfTheScreen) {
  WindowGeometry g;
  g.clientWidth = 450;
  g.clientHeight = 300;
  g.screenWidth = 1024;
  g.screenHeight = 768;
  // The outer frame is 456 x 343 pixels: (1024 - 456) / 2 = 284, (768 - 343) / 2 = 212.5, half
  // a pixel to the even neighbour.
  EXPECT_EQ(CentredClientOrigin(g).x, 287);
  EXPECT_EQ(CentredClientOrigin(g).y, 252);
  g.aboveClient = 20;
  EXPECT_EQ(CentredClientOrigin(g).y, 242);  // (768 - 323) / 2 = 222.5, then 20 below
}

TEST_F(PlayTest, StartConfinesAndHidesThePointerAndEndGivesItBack) {
  bool checked = false;
  Play([&](int) {
    if (checked) return;
    checked = true;
    EXPECT_TRUE(run.playing);
    EXPECT_FALSE(canvas.persistent());
    EXPECT_FALSE(platform.MenuEnabled(MenuCommand::Start));
    EXPECT_TRUE(platform.Hidden());
    EXPECT_TRUE(platform.clipped);
    Hit();
  });
  const Rect32 lane = LaneFor(platform.geometry, 450, 300);
  const std::vector<std::string> expected = {
      "ClipCursor(" + std::to_string(lane.left) + "," + std::to_string(lane.top) + "," +
          std::to_string(lane.right) + "," + std::to_string(lane.bottom) + ")",
      "SetMenuEnabled(0,0)", "ShowCursor(0)=-1"};
  EXPECT_EQ(std::vector<std::string>(platform.log.begin(), platform.log.begin() + 3), expected);
  EXPECT_FALSE(run.playing);
  EXPECT_TRUE(canvas.persistent());
  EXPECT_TRUE(platform.MenuEnabled(MenuCommand::Start));
  EXPECT_FALSE(platform.clipped);
  EXPECT_EQ(platform.Count("ClipCursor(0,0,1024,768)"), 1);
  EXPECT_EQ(platform.displayCount, 1);
}

TEST_F(PlayTest, HideAndShowLoopsFollowTheDisplayCount) {
  struct Case {
    int32_t countBefore;
    int hideCalls;
  };
  // The hide loop calls at least once and stops below 0: from 3 it takes four calls to reach -1,
  // while from -2 one call leads to -3.
  for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{3, 4}, Case{-2, 1}}) {
    platform.displayCount = c.countBefore;
    platform.log.clear();
    Play([&](int) { Hit(); });
    EXPECT_EQ(platform.Count("ShowCursor(0)"), c.hideCalls) << c.countBefore;
    // The show loop does not stop at 0, where the pointer already shows.
    const int32_t lowest = std::min(c.countBefore - c.hideCalls, -1);
    // Showing climbs to 1 one call at a time, so a low of -3 takes 1 - (-3) = 4 calls and a low of
    // -1 takes 2.
    EXPECT_EQ(platform.Count("ShowCursor(1)"), 1 - lowest) << c.countBefore;
    EXPECT_EQ(platform.displayCount, 1);
  }
  // Outside a run one call takes the count from 0 to 1.
  platform.displayCount = 0;
  platform.log.clear();
  GameAccess::play(game).EndRun();
  EXPECT_EQ(platform.Count("ShowCursor(1)"), 1);
}

TEST_F(PlayTest, AStepNeedsMoreThan35Milliseconds) {
  Play([&](int n) {
    if (n == 1) platform.tick = static_cast<uint32_t>(run.lastTick) + 35;
    if (n == 2) {
      EXPECT_EQ(run.score, 0);  // 35 ms was not enough
      return;
    }
    if (run.score == 1) Hit();
  });
  // One step counted, plus the 2 points the end of a run adds.
  EXPECT_EQ(run.score, 1 + 2);
  ASSERT_GE(platform.waits.size(), 2u);
  EXPECT_EQ(platform.waits[0], 36u);  // sleeps until the step is due instead of polling
  // With 35 ms gone, 36 - 35 = 1 ms is left to wait.
  EXPECT_EQ(platform.waits[1], 1u);
}

TEST_F(PlayTest, StepsGoOnAcrossTheWrapOfTheTickCount) {
  // 16 ticks before the 32-bit count returns to 0, so the first 36 ms step lands on tick 20.
  platform.tick = 0xFFFFFFF0u;
  Play([&](int) {
    if (run.score == 5) Hit();
  });
  EXPECT_EQ(run.score, 5 + 2);
  // Equal waits show that the elapsed time is a wrapped difference; comparing raw ticks would give
  // a wrong wait at the first step.
  EXPECT_EQ(platform.waits, std::vector<uint32_t>(5, 36));
}

TEST_F(PlayTest, EachStepMakesScrollRateMinusOnePasses) {
  for (int16_t rate : {int16_t{7}, int16_t{22}}) {
    int blits = -1;
    Play([&](int n) {
      if (n == 1) {
        run.scrollRate = rate;
        platform.log.clear();
      }
      if (run.score == 1 && blits < 0) {
        blits = platform.Count("BitBlt");
        Hit();
      }
    });
    // Two blits a pass: rate 7 gives 6 passes and 12 blits, rate 22 gives 21 and 42.
    EXPECT_EQ(blits, 2 * (rate - 1)) << rate;
  }
}

TEST_F(PlayTest, ScrollingMovesTheFieldDownAndLeavesTheBottomNineRows) {
  Play([&](int n) {
    if (n == 1) {
      run.markX = 440;  // keep the mark and its trail away from the pixels under test
      // Six passes at the starting rate 7 move a pixel down six rows: 200 to 206. The one at 289
      // reaches row 290, the last that scrolls, and the next pass overwrites it; row 295 lies
      // below and stays.
      platform.VisibleSurface().At(10, 200) = kWhite;
      platform.VisibleSurface().At(10, 289) = kWhite;
      platform.VisibleSurface().At(10, 295) = kWhite;
    }
    if (run.score == 1) {
      EXPECT_EQ(canvas.ReadPixel(10, 206), static_cast<int32_t>(kWhite));
      EXPECT_EQ(canvas.ReadPixel(10, 200), 0);
      EXPECT_EQ(canvas.ReadPixel(10, 290), 0);  // scrolled past the block and lost
      EXPECT_EQ(canvas.ReadPixel(10, 295), static_cast<int32_t>(kWhite));
      Hit();
    }
  });
}

TEST_F(PlayTest, AHitInTheFirstPassStillCountsTheStep) {
  Play([&](int n) {
    if (n == 1) run.markX = 100, run.markY = 220;
    if (n == 2) platform.VisibleSurface().At(100, 220) = kWhite;  // just before the first pass
  });
  // No Hit() here: the white pixel ends the run by itself, and the step it was found in is still
  // counted.
  EXPECT_EQ(run.score, 1 + 2);
}

TEST_F(PlayTest, AHitBetweenStepsEndsTheRunWithoutAnotherStep) {
  float laneY = -1;
  Play([&](int n) {
    if (n == 1) {
      // The lane exists only while the run lasts, so its row is saved for the check afterwards.
      laneY = LaneY();
      platform.VisibleSurface().At(200, static_cast<int32_t>(laneY)) = kWhite;
      platform.Post(PointerMoved{0, 0, 200, 500});  // the lane holds the pointer on its row
    }
  });
  EXPECT_EQ(run.score, 0 + 2);
  // The move that ends the run still stores its position, with y held to the lane instead of 500.
  EXPECT_EQ(run.markX, 200);
  EXPECT_EQ(run.markY, laneY);
}

TEST_F(PlayTest, MovesDrawTheMarkBelowThePointerAndStoreIt) {
  Play([&](int n) {
    if (n == 1) platform.Post(PointerMoved{0, 0, 300, LaneY()});
    if (n == 2) {
      EXPECT_EQ(run.markX, 300);
      // The pointer's own pixel must stay black, because a lit pixel there counts as a hit; the
      // mark's centre is 3 rows lower.
      EXPECT_EQ(canvas.ReadPixel(300, LaneY()), 0);
      EXPECT_EQ(canvas.ReadPixel(300, LaneY() + 3), static_cast<int32_t>(kWhite));
      Hit();
    }
  });
}

TEST_F(PlayTest, TheFirstStepsUseThePreviousRunsPointerPosition) {
  // Set before the run: starting it does not reset the position, so the first step, with no move
  // yet, draws its mark below (120, 230).
  run.markX = 120;
  run.markY = 230;
  Play([&](int) {
    if (run.score == 1) {
      EXPECT_EQ(canvas.ReadPixel(120, 233), static_cast<int32_t>(kWhite));
      Hit();
    }
  });
}

TEST_F(PlayTest, EveryHundredStepsPrintsTheScoreAtThePointer) {
  Play([&](int n) {
    if (n == 1) {
      run.markX = 150;
      run.markY = 220;
      run.score = 99;
      platform.log.clear();
    }
    if (run.score == 100) {
      const std::vector<std::string> texts = TextsDrawn();
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0], "150,220: 100");
      EXPECT_EQ(canvas.ReadPixel(150, 220), 0);
      EXPECT_EQ(canvas.textX(), 0);
      Hit();
    }
  });
}

TEST_F(PlayTest, TheScoreStopsWhereTheBonusStillFits) {
  int32_t before = 0;
  Play([&](int n) {
    if (n == 1) {
      run.score = kMaxPlayScore;
      // The score no longer rises at its limit, so a changed lastTick is the sign that a step has
      // begun.
      before = run.lastTick;
    } else if (run.lastTick != before) {
      Hit();  // the step goes on to its end
    }
  });
  EXPECT_EQ(run.score, 32767);
}

TEST_F(PlayTest, MovesOutsideARunChangeNothing) {
  run.markX = 1;
  run.markY = 2;
  const std::vector<uint32_t> before(platform.VisibleSurface().pixels,
                                     platform.VisibleSurface().pixels + 450 * 300);
  game.MouseMove(0, 0, 100, 100);
  EXPECT_EQ(run.markX, 1);
  EXPECT_EQ(run.markY, 2);
  EXPECT_FALSE(run.hitFlag);
  EXPECT_EQ(std::vector<uint32_t>(platform.VisibleSurface().pixels,
                                  platform.VisibleSurface().pixels + 450 * 300),
            before);
}

TEST_F(PlayTest, EventsRunBeforeEveryPassTwiceInsideItAndAfterTheMark) {
  for (int16_t rate : {int16_t{2}, int16_t{7}, int16_t{22}}) {
    std::vector<std::string> seen;
    int32_t loopStart = 0;
    Play([&](int n) {
      const Surface& field = platform.VisibleSurface();
      if (n == 1) {
        run.scrollRate = rate;
        run.markX = 200;
        run.markY = 200;
        loopStart = run.lastTick;
        platform.log.clear();
      } else if (run.score == 1) {
        for (const std::string& line : platform.log)
          if (line == "BitBlt" || line.rfind("Pump", 0) == 0) seen.push_back(line);
        Hit();
      } else if (run.lastTick != loopStart) {  // inside the first step
        const bool mark = field.At(200, 203) != 0;
        // Obstacle centres lie 5 to 13 rows down, so rows 0 to 23 light up once they are drawn. No
        // pump is expected to see that: obstacles come after the step's last pump.
        const bool obstacles = NonBlackIn(field, 0, 24) != 0;
        platform.log.push_back(obstacles ? "Pump after obstacles"
                               : mark    ? "Pump after mark"
                                         : "Pump");
      }
    });
    std::vector<std::string> expected;
    // Five entries a pass and one more after the mark: rate 2 gives 6 entries, rate 7 gives 31.
    for (int pass = 1; pass < rate; ++pass)
      expected.insert(expected.end(), {"Pump", "BitBlt", "Pump", "BitBlt", "Pump"});
    expected.push_back("Pump after mark");
    EXPECT_EQ(seen, expected) << rate;
  }
}

TEST_F(PlayTest, EveryScrollPassLeavesRowZeroBlack) {
  int blitsSeen = 0;
  int passes = 0;
  Play([&](int n) {
    if (n == 1) {
      run.obstacleRadius = 40;  // obstacles that reach over the top edge
      // Far enough below: after three steps a rim is at most 13 + 40 + 18 = 71 rows down, so the
      // obstacles cannot hit the pointer at 250.
      run.markX = 225;
      run.markY = 250;
      platform.log.clear();
    }
    const int blits = platform.Count("BitBlt");
    if (blits != blitsSeen) {
      blitsSeen = blits;
      Surface& field = platform.VisibleSurface();
      if (blits % 2 == 1) {
        // Between the copy and the fill: nothing in row 0 may outlast the pass.
        std::fill_n(field.Row(0), field.width, kWhite);
      } else {
        ++passes;
        EXPECT_EQ(NonBlackIn(field, 0, 1), 0) << "pass " << passes;
      }
    }
    if (run.score == 3) Hit();
  });
  // Three steps of six passes; a smaller count would mean that a pass went by without a pump after
  // it.
  EXPECT_EQ(passes, 3 * 6);
}

TEST_F(PlayTest, ObstaclesAreWhiteDiscsWithALightBlueRimWhereTheNextRandomPairsPutThem) {
  struct Centre {
    int32_t x, y;
  };
  const int32_t width = platform.geometry.clientWidth;
  RandomUnit twin;
  // The centres a step draws after a seed: the mark takes the first number, then each obstacle
  // takes one for x and one for y.
  const auto centresAfter = [&](uint32_t seed) {
    twin.Seed(seed);
    twin.Next();
    std::vector<Centre> centres;
    for (int i = 0; i < 3; ++i) {
      const double r1 = twin.Next();
      const double r2 = twin.Next();
      centres.push_back({Px(r1 * width), Px(r2 * 8 + 5)});
    }
    return centres;
  };
  for (int16_t radius : {int16_t{3}, int16_t{10}}) {
    // A seed whose three obstacles stand whole: apart from each other and from the side edges.
    const auto standWhole = [&](const std::vector<Centre>& centres) {
      for (size_t i = 0; i < centres.size(); ++i) {
        // The extra pixel keeps the black probe at radius + 1 inside the field.
        if (centres[i].x - radius - 1 < 0 || centres[i].x + radius + 1 >= width) return false;
        // Only x distances are compared, whatever the rows. At radius 10 two centres must be at
        // least 23 apart, so a probe 11 from one is 12 from the other.
        for (size_t j = i + 1; j < centres.size(); ++j)
          if (std::abs(centres[i].x - centres[j].x) <= 2 * radius + 2) return false;
      }
      return true;
    };
    uint32_t seed = 1;
    while (!standWhole(centresAfter(seed))) ++seed;
    const std::vector<Centre> centres = centresAfter(seed);
    Play([&](int n) {
      if (n == 1) {
        GameAccess::random(game).Seed(seed);
        run.obstacleRadius = radius;
        run.markX = 225;
        run.markY = 250;
      }
      // Obstacles are drawn after the step's scrolling, so at this pump they still stand at the
      // computed centres.
      if (run.score != 1) return;
      const Surface& field = platform.VisibleSurface();
      for (const Centre& c : centres) {
        EXPECT_EQ(field.At(c.x, c.y), kWhite) << c.x << "," << c.y;
        for (int32_t side : {-1, 1}) {
          EXPECT_EQ(field.At(c.x + side * radius, c.y), kLightBlue) << c.x << " r" << radius;
          EXPECT_EQ(field.At(c.x + side * (radius + 1), c.y), 0u) << c.x << " r" << radius;
        }
        // The top is not probed: a centre 5 rows down with radius 10 reaches above row 0.
        EXPECT_EQ(field.At(c.x, c.y + radius), kLightBlue) << c.x << " r" << radius;
        EXPECT_EQ(field.At(c.x, c.y + radius + 1), 0u) << c.x << " r" << radius;
      }
      Hit();
    });
  }
}

TEST_F(PlayTest, MarksTakeEachOfTheSevenColoursFromLightBlueToWhiteAlike) {
  // Palette indices 9 to 15.
  const std::vector<Colour> sevenColours = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000,
                                            0xFF00FF, 0xFFFF00, 0xFFFFFF};
  constexpr int kMarks = 1400;
  std::map<Colour, int> rims;
  for (int i = 0; i < kMarks; ++i) {
    // Each mark repaints the same spot; (102, 103) is on its rim, 2 right of the centre at (100,
    // 103).
    GameAccess::play(game).DrawMark(100, 100);
    ++rims[platform.VisibleSurface().At(102, 103)];
  }
  std::vector<Colour> seen;
  for (const auto& [colour, count] : rims) {
    seen.push_back(colour);
    // The mean is 1400 / 7 = 200 and the limits are 150 and 250, both excluded. Independent, even
    // draws have a standard deviation of about 13, so they stay well inside.
    EXPECT_GT(count, kMarks / 7 * 3 / 4) << std::hex << colour;
    EXPECT_LT(count, kMarks / 7 * 5 / 4) << std::hex << colour;
  }
  std::vector<Colour> expected = sevenColours;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

TEST_F(PlayTest, AStepRaisesTheDifficultyOnlyWhenItsScoreIsAMultipleOfAHundred) {
  struct Case {
    int16_t scoreBefore, rate, radius;
    int16_t newRate, newRadius;
  };
  // The level is the new score divided by 100: 299 becomes 300, level 3, and the rate goes from 7
  // to 8; 300 becomes 301 and nothing changes; 5700 is a multiple, but level 57 has no row.
  for (const Case& c :
       {Case{299, 7, 3, 8, 3}, Case{300, 7, 3, 7, 3}, Case{599, 8, 3, 9, 4},
        Case{5399, 16, 10, 17, 10}, Case{5699, 16, 10, 16, 10}, Case{12999, 22, 10, 22, 40}}) {
    Play([&](int n) {
      if (n == 1) {
        run.score = c.scoreBefore;
        run.scrollRate = c.rate;
        run.obstacleRadius = c.radius;
      } else if (run.score != c.scoreBefore) {
        Hit();
      }
    });
    EXPECT_EQ(run.scrollRate, c.newRate) << c.scoreBefore;
    EXPECT_EQ(run.obstacleRadius, c.newRadius) << c.scoreBefore;
  }
}

TEST(DifficultyTest, RowsApplyOnlyAtTheirLevelWhileTheirValueIsUnchanged) {
  struct Case {
    int16_t rate, radius;
    int32_t level;
    int16_t newRate, newRadius;
  };
  for (const Case& c :
       {Case{7, 3, 1, 7, 3}, Case{7, 3, 3, 8, 3}, Case{9, 3, 3, 9, 3}, Case{8, 3, 6, 9, 4},
        Case{8, 3, 36, 8, 3}, Case{19, 10, 100, 22, 10}, Case{20, 10, 100, 20, 10},
        Case{22, 10, 130, 22, 40}, Case{22, 5, 130, 22, 40}, Case{22, 40, 131, 22, 40}}) {
    RunState run;
    run.scrollRate = c.rate;
    run.obstacleRadius = c.radius;
    ApplyDifficulty(run, c.level);
    EXPECT_EQ(run.scrollRate, c.newRate) << c.level;
    EXPECT_EQ(run.obstacleRadius, c.newRadius) << c.level;
  }
}

TEST(DifficultyTest, AWholeRunClimbsTheTableInOrder) {
  struct Checkpoint {
    int32_t level;
    int16_t rate, radius;
  };
  const Checkpoint checkpoints[] = {{2, 7, 3},     {3, 8, 3},     {6, 9, 4},     {12, 10, 5},
                                    {30, 14, 7},   {45, 15, 10},  {66, 19, 10},  {99, 19, 10},
                                    {100, 22, 10}, {129, 22, 10}, {130, 22, 40}, {327, 22, 40}};
  RunState run;
  run.scrollRate = 7;
  run.obstacleRadius = 3;
  // Kept outside the loop so that each level from 1 to 327 is applied once; checkpoints must
  // therefore ascend. The last, 327, is the level of the top score 32767.
  int32_t level = 1;
  for (const Checkpoint& c : checkpoints) {
    for (; level <= c.level; ++level) ApplyDifficulty(run, level);
    EXPECT_EQ(run.scrollRate, c.rate) << c.level;
    EXPECT_EQ(run.obstacleRadius, c.radius) << c.level;
  }
}

// Every row of the difficulty table: its level, the value it tests and what it changes.
TEST(DifficultyTest, EveryRowAtItsLevelAndNoRowAtAnyOtherLevel) {
  // Says which value must still hold its old setting for the row to act; Nothing marks a row that
  // acts at its level regardless.
  enum class Tests { Rate, Radius, Nothing };
  struct Row {
    int32_t level;
    Tests tests;
    int16_t rate, radius;        // before
    int16_t newRate, newRadius;  // after
  };
  // Each row starts from the values the row above ends with, so the table reads as one climb from
  // 7 and 3 to 22 and 40.
  const Row rows[] = {
      {3, Tests::Rate, 7, 3, 8, 3},       {6, Tests::Rate, 8, 3, 9, 4},
      {9, Tests::Rate, 9, 4, 10, 4},      {12, Tests::Radius, 10, 4, 10, 5},
      {15, Tests::Rate, 10, 5, 11, 5},    {18, Tests::Radius, 11, 5, 11, 6},
      {21, Tests::Rate, 11, 6, 12, 6},    {24, Tests::Rate, 12, 6, 13, 6},
      {27, Tests::Radius, 13, 6, 13, 7},  {30, Tests::Rate, 13, 7, 14, 7},
      {33, Tests::Radius, 14, 7, 14, 8},  {39, Tests::Radius, 14, 8, 14, 9},
      {42, Tests::Rate, 14, 9, 15, 9},    {45, Tests::Radius, 15, 9, 15, 10},
      {48, Tests::Rate, 15, 10, 16, 10},  {54, Tests::Rate, 16, 10, 17, 10},
      {60, Tests::Rate, 17, 10, 18, 10},  {66, Tests::Rate, 18, 10, 19, 10},
      {100, Tests::Rate, 19, 10, 22, 10}, {130, Tests::Nothing, 22, 10, 22, 40},
  };
  struct Values {
    int16_t rate, radius;
    bool operator==(const Values&) const = default;
  };
  const auto after = [](int32_t level, Values before) {
    RunState run;
    run.scrollRate = before.rate;
    run.obstacleRadius = before.radius;
    ApplyDifficulty(run, level);
    return Values{run.scrollRate, run.obstacleRadius};
  };
  // Expected result for one value: where the row leaves it alone (set equals old) the value from
  // before stays, otherwise the new setting wins.
  const auto changed = [](int16_t before, int16_t old, int16_t set) {
    return set != old ? set : before;
  };
  for (const Row& r : rows) {
    EXPECT_EQ(after(r.level, {r.rate, r.radius}), (Values{r.newRate, r.newRadius})) << r.level;
    // The value the row does not test may be anything.
    const Values other{static_cast<int16_t>(r.rate + (r.tests != Tests::Rate)),
                       static_cast<int16_t>(r.radius + (r.tests != Tests::Radius))};
    // An untested value was raised by 1: level 130 tests neither, so 22 and 10 become 23 and 11
    // and the result must be 23 and 40.
    EXPECT_EQ(after(r.level, other), (Values{changed(other.rate, r.rate, r.newRate),
                                             changed(other.radius, r.radius, r.newRadius)}))
        << r.level;
    // Once the tested value has moved on, the row does nothing.
    if (r.tests == Tests::Nothing) continue;
    // One below and one above the tested value: level 3 must leave rates 6 and 8 alone, so a rate
    // already raised is not raised again.
    for (int16_t off : {int16_t{-1}, int16_t{1}}) {
      const Values moved{static_cast<int16_t>(r.rate + (r.tests == Tests::Rate ? off : 0)),
                         static_cast<int16_t>(r.radius + (r.tests == Tests::Radius ? off : 0))};
      EXPECT_EQ(after(r.level, moved), moved) << r.level << off;
    }
  }
  // No level without a row changes anything, whatever state a row would have acted on.
  for (int32_t level = -1; level <= 330; ++level) {
    if (std::any_of(std::begin(rows), std::end(rows),
                    [&](const Row& r) { return r.level == level; }))
      continue;
    // All the starting values are tried at each remaining level, among them 0, -1 and levels past
    // 327, the highest a score can reach.
    for (const Row& r : rows)
      EXPECT_EQ(after(level, {r.rate, r.radius}), (Values{r.rate, r.radius})) << level;
  }
}

}  // namespace
}  // namespace drovik::test
