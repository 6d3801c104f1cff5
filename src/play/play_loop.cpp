#include "play/play_loop.h"

#include <cmath>

#include "play/difficulty.h"
#include "results/game_over.h"
#include "window/form1.h"

namespace drovik {

namespace {

// A step begins at the first tick reading more than this many milliseconds after the last one.
constexpr uint32_t kStepIntervalMs = 35;
constexpr int kObstacleRimColour = 9;

}  // namespace

void PlayLoop(Form1& form) {
  Platform& platform = form.platform;
  form.hitFlag = 0;
  form.lastTick = static_cast<int32_t>(platform.GetTickCount());
  for (;;) {
    // Unsigned difference: correct across the 49.7-day wrap of the tick count.
    const uint32_t elapsed = platform.GetTickCount() - static_cast<uint32_t>(form.lastTick);
    if (elapsed > kStepIntervalMs) {
      PlayStep(form);
    } else {
      // Sleep until the step is due or an event arrives rather than polling a whole core.
      platform.WaitForEvents(kStepIntervalMs + 1 - elapsed);
    }
    form.PumpEvents();
    if (form.hitFlag == 1) break;
  }
  GameOver(form);
}

void PlayStep(Form1& form) {
  RunState& run = form.run;
  form.lastTick = static_cast<int32_t>(form.platform.GetTickCount());
  const int16_t passes = static_cast<int16_t>(run.scrollRate - 1);
  for (int16_t pass = 0; pass < passes; ++pass) {
    form.PumpEvents();
    ScrollStep(form);
  }
  DrawMark(form, run.markX, run.markY);
  for (int obstacle = 0; obstacle < 3; ++obstacle) {
    const double r1 = form.RandomUnit();
    const double r2 = form.RandomUnit();
    form.DrawCircle(static_cast<float>(r1 * form.fieldWidth), static_cast<float>(r2 * 8 + 5),
                    run.obstacleRadius, Form1::PaletteColor(kObstacleRimColour));
  }
  if (run.score < kMaxPlayScore) ++run.score;
  if (run.score > 0 && run.score % 100 == 0) {
    const int32_t level = run.score / 100;
    form.PlotPoint(run.markX, run.markY, 0);
    form.PrintLine(run.score);
    ApplyDifficulty(run, level);
  }
}

void ScrollStep(Form1& form) {
  Platform& platform = form.platform;
  if (form.ReadPixel(form.run.markX, form.run.markY) != 0) form.hitFlag = 1;
  Surface& dc = form.DeviceContext();
  platform.BitBlt(dc, 0, 1, form.fieldWidth, form.fieldHeight - 10, dc, 0, 0, kSrcCopy);
  form.PumpEvents();
  // Raster value 1 has operation index 0: the row turns black whatever the source holds.
  platform.BitBlt(dc, 0, 0, form.fieldWidth, 1, dc, 0, 0, 1);
  form.PumpEvents();
}

void DrawMark(Form1& form, float x, float y) {
  const int index = 9 + static_cast<int>(std::floor(form.RandomUnit() * 7));
  form.DrawCircle(x, y + 3, 2, Form1::PaletteColor(index));
  form.PumpEvents();
}

void Form1::MouseMove(int16_t /*button*/, int16_t /*shift*/, float x, float y) {
  if (run.playing == 0) return;
  if (ReadPixel(x, y) != 0) hitFlag = 1;
  run.markX = x;
  run.markY = y;
  DrawMark(*this, x, y);
}

}  // namespace drovik
