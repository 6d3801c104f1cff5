#include "play/play.h"

#include <cmath>

#include "play/difficulty.h"
#include "play/window_rules.h"

namespace drovik {

namespace {

// A step begins at the first tick reading more than this many milliseconds after the last one.
constexpr uint32_t kStepIntervalMs = 35;
constexpr int kObstacleRimColour = 9;
constexpr int kObstaclesPerStep = 3;

}  // namespace

int16_t Play::StartRun() {
  run_.scrollRate = 7;
  run_.score = 0;
  run_.obstacleRadius = 3;
  canvas_.ClearSurface();
  canvas_.SetPersistent(false);
  platform_.pointer.ClipCursor(
      LaneFor(platform_.window.Geometry(), canvas_.fieldWidth(), canvas_.fieldHeight()));
  platform_.window.SetMenuEnabled(MenuCommand::Start, false);
  while (platform_.pointer.ShowCursor(false) >= 0) {
  }
  run_.playing = true;
  PlayLoop();
  return run_.score;
}

void Play::EndRun() {
  canvas_.SetPersistent(true);
  platform_.pointer.ClipCursor(WholeScreen(platform_.window.Geometry()));
  platform_.window.SetMenuEnabled(MenuCommand::Start, true);
  run_.playing = false;
  // A count of exactly 0 already shows the pointer but does not end the loop.
  while (platform_.pointer.ShowCursor(true) <= 0) {
  }
}

void Play::PlayLoop() {
  Clock& clock = platform_.clock;
  run_.hitFlag = false;
  run_.lastTick = static_cast<int32_t>(clock.GetTickCount());
  for (;;) {
    // Unsigned difference: correct across the 49.7-day wrap of the tick count.
    const uint32_t elapsed = clock.GetTickCount() - static_cast<uint32_t>(run_.lastTick);
    if (elapsed > kStepIntervalMs) {
      PlayStep();
    } else {
      // Sleep until the step is due or an event arrives rather than polling a whole core.
      platform_.window.WaitForEvents(kStepIntervalMs + 1 - elapsed);
    }
    PumpEvents();
    if (run_.hitFlag) break;
  }
}

void Play::PlayStep() {
  run_.lastTick = static_cast<int32_t>(platform_.clock.GetTickCount());
  const int16_t passes = static_cast<int16_t>(run_.scrollRate - 1);
  for (int16_t pass = 0; pass < passes; ++pass) {
    PumpEvents();
    ScrollStep();
  }
  DrawMark(run_.markX, run_.markY);
  for (int obstacle = 0; obstacle < kObstaclesPerStep; ++obstacle) {
    const double r1 = random_.Next();
    const double r2 = random_.Next();
    canvas_.DrawCircle(static_cast<float>(r1 * canvas_.fieldWidth()),
                       static_cast<float>(r2 * 8 + 5), run_.obstacleRadius,
                       Canvas::PaletteColor(kObstacleRimColour));
  }
  if (run_.score < kMaxPlayScore) ++run_.score;
  if (run_.score > 0 && run_.score % 100 == 0) {
    const int32_t level = run_.score / 100;
    canvas_.PlotPoint(run_.markX, run_.markY, kBlack);
    canvas_.PrintLine(run_.score);
    ApplyDifficulty(run_, level);
  }
}

void Play::ScrollStep() {
  if (canvas_.ReadPixel(run_.markX, run_.markY) != 0) run_.hitFlag = true;
  Window& window = platform_.window;
  Surface& dc = canvas_.DeviceContext();
  window.BitBlt(dc, 0, 1, canvas_.fieldWidth(), canvas_.fieldHeight() - 10, dc, 0, 0, kSrcCopy);
  PumpEvents();
  // Raster value 1 has operation index 0: the row turns black whatever the source holds.
  window.BitBlt(dc, 0, 0, canvas_.fieldWidth(), 1, dc, 0, 0, 1);
  PumpEvents();
}

void Play::DrawMark(float x, float y) {
  const int index = 9 + static_cast<int>(std::floor(random_.Next() * 7));
  canvas_.DrawCircle(x, y + 3, 2, Canvas::PaletteColor(index));
  PumpEvents();
}

void Play::MouseMove(float x, float y) {
  if (!run_.playing) return;
  if (canvas_.ReadPixel(x, y) != 0) run_.hitFlag = true;
  run_.markX = x;
  run_.markY = y;
  DrawMark(x, y);
}

}  // namespace drovik
