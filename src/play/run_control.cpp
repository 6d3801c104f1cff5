/*
 * Sets a run up and undoes that setup. StartRun changes drawing, pointer and menu, then stays in
 * PlayLoop until a hit and the game over that follows; EndRun puts all three back.
 */
#include "play/run_control.h"

#include <cmath>

#include "play/play_loop.h"
#include "window/form1.h"

namespace drovik {

namespace {

int32_t Round(double value) {
  // Ties go to the even number in the default rounding mode: 2.5 gives 2.
  return static_cast<int32_t>(std::nearbyint(value));
}

}  // namespace

Rect32 LaneFor(const WindowGeometry& g, int16_t fieldWidth, int16_t fieldHeight) {
  const double outerLeftPx = g.outerLeft / static_cast<double>(g.twipsPerPixelX);
  const double outerTopPx = g.outerTop / static_cast<double>(g.twipsPerPixelY);
  const int32_t row = Round(outerTopPx + fieldHeight - 40);
  // Outer left 1500 at 15 twips a pixel is 100, so a 450-pixel field gives 105 to 552.
  return {Round(outerLeftPx + 5), row, Round(outerLeftPx + fieldWidth + 2), row};
}

void StartRun(Form1& form) {
  RunState& run = form.run;
  Platform& platform = form.platform;
  run.scrollRate = 7;
  run.score = 0;
  run.obstacleRadius = 3;
  form.ClearSurface();
  form.SetPersistent(false);
  platform.ClipCursor(LaneFor(platform.Geometry(), form.fieldWidth, form.fieldHeight));
  platform.SetMenuEnabled(MenuItem::Start, false);
  // Each call returns the new display count; the pointer is hidden only below 0.
  while (platform.ShowCursor(false) >= 0) {
  }
  // Must precede PlayLoop, since MouseMove ignores moves while this is 0.
  run.playing = 1;
  PlayLoop(form);
}

void EndRun(Form1& form) {
  Platform& platform = form.platform;
  form.SetPersistent(true);
  const WindowGeometry g = platform.Geometry();
  platform.ClipCursor({0, 0, Round(g.screenWidth / static_cast<double>(g.twipsPerPixelX)),
                       Round(g.screenHeight / static_cast<double>(g.twipsPerPixelY))});
  platform.SetMenuEnabled(MenuItem::Start, true);
  form.run.playing = 0;
  // A count of exactly 0 already shows the pointer but does not end the loop.
  while (platform.ShowCursor(true) <= 0) {
  }
}

}  // namespace drovik
