// Runs: the lane, the pointer's display count, the timed loop, hits, score and difficulty.
#include <functional>

#include "play/difficulty.h"
#include "play/play_loop.h"
#include "play/run_control.h"
#include "support/game_fixture.h"

namespace drovik::test {
namespace {

constexpr Colour kWhite = 0xFFFFFF;

class PlayTest : public GameTest {
 protected:
  PlayTest() {
    form.Load();
    form.Paint();
    platform.log.clear();
  }
  // Plays one run; `script` runs at every PumpEvents call and may end the run with Hit().
  void Play(std::function<void(int pump)> script) {
    platform.pumpCount = 0;
    platform.onPump = [script](FakePlatform&, int n) { script(n); };
    form.Click(MenuItem::Start);
    platform.onPump = nullptr;
  }
  void Hit() { form.hitFlag = 1; }
  // Where the pointer's row lies in client pixels once the lane holds it.
  float LaneY() const { return static_cast<float>(platform.clip.top - platform.ClientOriginY()); }
};

TEST(LaneTest, FollowsTheWindowAndRoundsHalvesToEven) {
  struct Case {
    int32_t left, top;
    float twipsPerPixel;
    Rect32 lane;
  };
  for (const Case& c : {Case{3000, 2400, 15, {205, 420, 652, 420}},
                        Case{5, 5, 10, {6, 260, 452, 260}},       // x.5 up to even
                        Case{15, 15, 10, {6, 262, 454, 262}}}) {  // x.5 down to even
    WindowGeometry g;
    g.outerLeft = c.left;
    g.outerTop = c.top;
    g.twipsPerPixelX = g.twipsPerPixelY = c.twipsPerPixel;
    EXPECT_EQ(LaneFor(g, 450, 300), c.lane) << c.left;
  }
}

TEST_F(PlayTest, StartConfinesAndHidesThePointerAndEndGivesItBack) {
  bool checked = false;
  Play([&](int) {
    if (checked) return;
    checked = true;
    EXPECT_EQ(run.playing, 1);
    EXPECT_FALSE(form.persistent());
    EXPECT_FALSE(platform.menuEnabled[MenuItem::Start]);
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
  EXPECT_EQ(run.playing, 0);
  EXPECT_TRUE(form.persistent());
  EXPECT_TRUE(platform.menuEnabled[MenuItem::Start]);
  EXPECT_FALSE(platform.clipped);
  EXPECT_EQ(platform.Count("ClipCursor(0,0,1024,768)"), 1);
  EXPECT_EQ(platform.displayCount, 1);
}

TEST_F(PlayTest, HideAndShowLoopsFollowTheDisplayCount) {
  struct Case {
    int32_t countBefore;
    int hideCalls;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{3, 4}, Case{-2, 1}}) {
    platform.displayCount = c.countBefore;
    platform.log.clear();
    Play([&](int) { Hit(); });
    EXPECT_EQ(platform.Count("ShowCursor(0)"), c.hideCalls) << c.countBefore;
    // The show loop does not stop at 0, where the pointer already shows.
    const int32_t lowest = std::min(c.countBefore - c.hideCalls, -1);
    EXPECT_EQ(platform.Count("ShowCursor(1)"), 1 - lowest) << c.countBefore;
    EXPECT_EQ(platform.displayCount, 1);
  }
  // Outside a run one call takes the count from 0 to 1.
  platform.displayCount = 0;
  platform.log.clear();
  EndRun(form);
  EXPECT_EQ(platform.Count("ShowCursor(1)"), 1);
}

TEST_F(PlayTest, AStepNeedsMoreThan35Milliseconds) {
  Play([&](int n) {
    if (n == 1) platform.tick = static_cast<uint32_t>(form.lastTick) + 35;
    if (n == 2) {
      EXPECT_EQ(run.score, 0);  // 35 ms was not enough
      return;
    }
    if (run.score == 1) Hit();
  });
  EXPECT_EQ(run.score, 1 + 2);
  ASSERT_GE(platform.waits.size(), 2u);
  EXPECT_EQ(platform.waits[0], 36u);  // sleeps until the step is due instead of polling
  EXPECT_EQ(platform.waits[1], 1u);
}

TEST_F(PlayTest, StepsGoOnAcrossTheWrapOfTheTickCount) {
  platform.tick = 0xFFFFFFF0u;
  Play([&](int) {
    if (run.score == 5) Hit();
  });
  EXPECT_EQ(run.score, 5 + 2);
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
    EXPECT_EQ(blits, 2 * (rate - 1)) << rate;
  }
}

TEST_F(PlayTest, ScrollingMovesTheFieldDownAndLeavesTheBottomNineRows) {
  Play([&](int n) {
    if (n == 1) {
      run.markX = 440;  // keep the mark and its trail away from the pixels under test
      platform.VisibleSurface().At(10, 200) = kWhite;
      platform.VisibleSurface().At(10, 289) = kWhite;
      platform.VisibleSurface().At(10, 295) = kWhite;
    }
    if (run.score == 1) {
      EXPECT_EQ(form.ReadPixel(10, 206), static_cast<int32_t>(kWhite));
      EXPECT_EQ(form.ReadPixel(10, 200), 0);
      EXPECT_EQ(form.ReadPixel(10, 290), 0);  // scrolled past the block and lost
      EXPECT_EQ(form.ReadPixel(10, 295), static_cast<int32_t>(kWhite));
      Hit();
    }
  });
}

TEST_F(PlayTest, AHitInTheFirstPassStillCountsTheStep) {
  Play([&](int n) {
    if (n == 1) run.markX = 100, run.markY = 220;
    if (n == 2) platform.VisibleSurface().At(100, 220) = kWhite;  // just before the first pass
  });
  EXPECT_EQ(run.score, 1 + 2);
}

TEST_F(PlayTest, AHitBetweenStepsEndsTheRunWithoutAnotherStep) {
  float laneY = -1;
  Play([&](int n) {
    if (n == 1) {
      laneY = LaneY();
      platform.VisibleSurface().At(200, static_cast<int32_t>(laneY)) = kWhite;
      platform.Post(MouseMoveEvent{200, 500});  // the lane holds the pointer on its row
    }
  });
  EXPECT_EQ(run.score, 0 + 2);
  EXPECT_EQ(run.markX, 200);
  EXPECT_EQ(run.markY, laneY);
}

TEST_F(PlayTest, MovesDrawTheMarkBelowThePointerAndStoreIt) {
  Play([&](int n) {
    if (n == 1) platform.Post(MouseMoveEvent{300, LaneY()});
    if (n == 2) {
      EXPECT_EQ(run.markX, 300);
      EXPECT_EQ(form.ReadPixel(300, LaneY()), 0);
      EXPECT_EQ(form.ReadPixel(300, LaneY() + 3), static_cast<int32_t>(kWhite));
      Hit();
    }
  });
}

TEST_F(PlayTest, TheFirstStepsUseThePreviousRunsPointerPosition) {
  run.markX = 120;
  run.markY = 230;
  Play([&](int) {
    if (run.score == 1) {
      EXPECT_EQ(form.ReadPixel(120, 233), static_cast<int32_t>(kWhite));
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
      EXPECT_EQ(form.ReadPixel(150, 220), 0);
      EXPECT_EQ(form.textX(), 0);
      Hit();
    }
  });
}

TEST_F(PlayTest, TheScoreStopsWhereTheBonusStillFits) {
  int32_t before = 0;
  Play([&](int n) {
    if (n == 1) {
      run.score = kMaxPlayScore;
      before = form.lastTick;
    } else if (form.lastTick != before) {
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
  form.MouseMove(0, 0, 100, 100);
  EXPECT_EQ(run.markX, 1);
  EXPECT_EQ(run.markY, 2);
  EXPECT_EQ(form.hitFlag, 0);
  EXPECT_EQ(std::vector<uint32_t>(platform.VisibleSurface().pixels,
                                  platform.VisibleSurface().pixels + 450 * 300),
            before);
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
  int32_t level = 1;
  for (const Checkpoint& c : checkpoints) {
    for (; level <= c.level; ++level) ApplyDifficulty(run, level);
    EXPECT_EQ(run.scrollRate, c.rate) << c.level;
    EXPECT_EQ(run.obstacleRadius, c.radius) << c.level;
  }
}

}  // namespace
}  // namespace drovik::test
