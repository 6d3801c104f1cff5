// The game's one window: its fields, its drawing operations on the client area, its helpers and
// the handlers of its events. Program-wide state is lent to it by whoever owns the game.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "results/high_score_table.h"
#include "window/app_title.h"
#include "window/run_state.h"

namespace drovik {

class Form1 : public WindowEvents {
 public:
  Form1(Platform& platform, RunState& run, HighScoreTable& table);

  // Events.
  void Load();
  void Paint() override;
  void MouseMove(int16_t button, int16_t shift, float x, float y) override;
  void KeyDown(int16_t keyCode, int16_t shift) override;
  void Click(MenuItem item) override;
  void Close() override;

  // Drawing operations; coordinates are client pixels and may have fractions.
  int32_t ReadPixel(float x, float y) const;
  void PlotPoint(float x, float y, Colour colour);
  void DrawCircle(float x, float y, float radius, Colour rim);
  void PrintLine(std::string_view text);
  void PrintLine(int32_t number);
  void ClearSurface();
  void SetPersistent(bool on);
  bool persistent() const { return persistent_; }
  float textX() const { return textX_; }
  float textY() const { return textY_; }

  // Helpers.
  void PumpEvents() { platform.PumpEvents(); }
  double RandomUnit();
  void SeedRandom(uint32_t seed) { random_.seed(seed); }
  static Colour PaletteColor(int index);
  std::string GetWindowsDir();
  std::string ScoreFilePath();
  // The visible client area: the device context handed to BitBlt while persistent drawing is off.
  Surface& DeviceContext() { return platform.VisibleSurface(); }

  Platform& platform;
  RunState& run;
  HighScoreTable& table;

  int16_t fieldWidth = 0;
  int16_t fieldHeight = 0;
  int16_t hitFlag = 0;
  int32_t lastTick = 0;

 private:
  void Touched() { platform.Invalidate(); }

  bool persistent_ = false;
  float textX_ = 0;
  float textY_ = 0;
  std::mt19937 random_;
};

// Fractional client coordinates to pixels: nearest, an exact half to the even neighbour.
int32_t ToPixel(float coordinate);

}  // namespace drovik
