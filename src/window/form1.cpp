#include "window/form1.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "storage/score_file.h"
#include "window/num_text.h"

namespace drovik {

namespace {

constexpr const char* kTitleBlock = "\r   Drovik Ver.2.00\r   by the Drovik developers";
constexpr const char* kTooNarrow =
    "ｳｨﾝﾄﾞｳのｻｲｽﾞが外部から変更されているか、ﾌｫﾝﾄｻｲｽﾞが大きすぎるため実行できません\r"
    "Drovikの実行には、ﾌｫﾝﾄｻｲｽﾞが「小」に設定されている必要があります。";
constexpr const char* kNotNormal = "ｳｨﾝﾄﾞｳのｻｲｽﾞが外部から変更されているため実行できません";
constexpr int32_t kMinimumOuterWidthTwips = 6828;

// The bright half of the standard 16-colour palette, indices 8 to 15.
constexpr Colour kBrightPalette[8] = {0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
constexpr Colour kWhite = 0xFFFFFF;

}  // namespace

int32_t ToPixel(float coordinate) {
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  const double rounded = std::nearbyint(static_cast<double>(coordinate));
  if (!(rounded > -1e9 && rounded < 1e9)) return INT32_MIN;  // far outside any surface, or NaN
  return static_cast<int32_t>(rounded);
}

Form1::Form1(Platform& platform, RunState& run, HighScoreTable& table)
    : platform(platform), run(run), table(table) {}

void Form1::Load() {
  const WindowGeometry g = platform.Geometry();
  fieldWidth = static_cast<int16_t>(g.clientWidthPx);
  fieldHeight = static_cast<int16_t>(g.clientHeightPx);
  const auto centre = [](int32_t screen, int32_t outer) {
    return static_cast<int32_t>(std::nearbyint((static_cast<double>(screen) - outer) / 2));
  };
  platform.MoveWindow(centre(g.screenWidth, g.outerWidth), centre(g.screenHeight, g.outerHeight));
  platform.ShowWindow();
}

void Form1::Paint() {
  if (run.titleShown == 3) return;
  run.titleShown = 3;
  SetPersistent(true);
  PrintLine(kTitleBlock);
  const WindowGeometry g = platform.Geometry();
  if (g.outerWidth < kMinimumOuterWidthTwips) {
    platform.MessageBox(kTooNarrow, kAppTitle);
    platform.EndNow(1);
  }
  if (g.state != WindowState::Normal) {
    platform.MessageBox(kNotNormal, kAppTitle);
    platform.EndNow(1);
  }
  SeedRandom(platform.ClockSeed());
  const std::string path = ScoreFilePath();
  if (!platform.FileExists(path)) return;
  LoadScores(platform, table, path);
}

int32_t Form1::ReadPixel(float x, float y) const {
  const Surface& target = persistent_ ? platform.PersistentSurface() : platform.VisibleSurface();
  const int32_t px = ToPixel(x);
  const int32_t py = ToPixel(y);
  if (!target.Contains(px, py)) return -1;
  return static_cast<int32_t>(target.At(px, py));
}

void Form1::PlotPoint(float x, float y, Colour colour) {
  const int32_t px = ToPixel(x);
  const int32_t py = ToPixel(y);
  const auto plot = [&](Surface& s) {
    if (s.Contains(px, py)) s.At(px, py) = colour;
  };
  plot(platform.VisibleSurface());
  if (persistent_) plot(platform.PersistentSurface());
  textX_ = x;
  textY_ = y;
  Touched();
}

void Form1::DrawCircle(float x, float y, float radius, Colour rim) {
  const int32_t cx = ToPixel(x);
  const int32_t cy = ToPixel(y);
  const int32_t r = ToPixel(radius);
  // A pixel belongs to the disc when its centre lies within r + 1/2 of the circle's centre; the
  // rim is every disc pixel with a 4-neighbour outside the disc, so it is one pixel wide.
  const int64_t limit = static_cast<int64_t>(r) * r + r;  // (r + 1/2)^2 rounded down
  const auto inside = [&](int64_t dx, int64_t dy) { return dx * dx + dy * dy <= limit; };
  const auto draw = [&](Surface& s) {
    const int32_t top = std::max(cy - r, 0), bottom = std::min(cy + r, s.height - 1);
    const int32_t left = std::max(cx - r, 0), right = std::min(cx + r, s.width - 1);
    for (int32_t py = top; py <= bottom; ++py) {
      const int64_t dy = py - cy;
      for (int32_t px = left; px <= right; ++px) {
        const int64_t dx = px - cx;
        if (!inside(dx, dy)) continue;
        const bool edge = !inside(dx - 1, dy) || !inside(dx + 1, dy) || !inside(dx, dy - 1) ||
                          !inside(dx, dy + 1);
        s.At(px, py) = edge ? rim : kWhite;
      }
    }
  };
  if (r >= 0) {
    draw(platform.VisibleSurface());
    if (persistent_) draw(platform.PersistentSurface());
  }
  textX_ = x;
  textY_ = y;
  Touched();
}

void Form1::PrintLine(std::string_view text) {
  const int32_t lineHeight = platform.LineHeight();
  for (;;) {
    const size_t end = text.find('\r');
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) {
      const int32_t px = ToPixel(textX_), py = ToPixel(textY_);
      platform.DrawText(platform.VisibleSurface(), px, py, line);
      if (persistent_) platform.DrawText(platform.PersistentSurface(), px, py, line);
    }
    textX_ = 0;
    textY_ += static_cast<float>(lineHeight);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  Touched();
}

void Form1::PrintLine(int32_t number) {
  PrintLine(NumText(number));
}

void Form1::ClearSurface() {
  platform.VisibleSurface().Fill(0);
  if (persistent_) platform.PersistentSurface().Fill(0);
  textX_ = 0;
  textY_ = 0;
  Touched();
}

void Form1::SetPersistent(bool on) {
  persistent_ = on;
}

double Form1::RandomUnit() {
  // 24 random bits: a value of single precision, like the original's generator, never 1.
  return static_cast<double>(random_() >> 8) / 16777216.0;
}

Colour Form1::PaletteColor(int index) {
  return index >= 8 && index <= 15 ? kBrightPalette[index - 8] : 0;
}

std::string Form1::GetWindowsDir() {
  std::string buffer(145, '\0');
  uint32_t needed = platform.GetWindowsDirectoryA(buffer.data(), 145);
  // A path that does not fit would leave the buffer empty and move the score file to the root
  // of the drive; ask again with room for the whole path instead.
  if (needed >= 145) {
    buffer.assign(needed + 1, '\0');
    platform.GetWindowsDirectoryA(buffer.data(), static_cast<uint32_t>(buffer.size()));
  }
  return buffer.substr(0, buffer.find('\0'));
}

std::string Form1::ScoreFilePath() {
  return GetWindowsDir() + platform.PathSeparator() + kScoreFileName;
}

}  // namespace drovik
