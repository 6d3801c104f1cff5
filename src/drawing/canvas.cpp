/*
 * Draws points, discs and text on the window's visible surface and, while persistent_ is set,
 * repeats them on the persistent one. Float coordinates go through ToPixel, and points and discs
 * are clipped to each surface's own size. Drawing also moves the text position that PrintLine
 * starts from, and ends by invalidating the window.
 */
#include "drawing/canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "text/num_text.h"

namespace drovik {

namespace {

// The bright half of the standard 16-colour palette, indices 8 to 15.
constexpr Colour kBrightPalette[8] = {0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

}  // namespace

// The 1e9 bound keeps the cast within int32_t: 2.5 gives 2, 3.5 gives 4, and 3e9 gives INT32_MIN.
int32_t ToPixel(float coordinate) {
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  const double rounded = std::nearbyint(static_cast<double>(coordinate));
  if (!(rounded > -1e9 && rounded < 1e9)) return INT32_MIN;  // far outside any surface, or NaN
  return static_cast<int32_t>(rounded);
}

void Canvas::CaptureFieldSize(int32_t widthPx, int32_t heightPx) {
  fieldWidth_ = static_cast<int16_t>(widthPx);
  fieldHeight_ = static_cast<int16_t>(heightPx);
}

int32_t Canvas::ReadPixel(float x, float y) const {
  // With persistent drawing on, the persistent image answers, so a pixel drawn earlier on the
  // visible surface alone is not seen.
  const Surface& target = persistent_ ? window_.PersistentSurface() : window_.VisibleSurface();
  const int32_t px = ToPixel(x);
  const int32_t py = ToPixel(y);
  if (!target.Contains(px, py)) return -1;
  return static_cast<int32_t>(target.At(px, py));
}

void Canvas::PlotPoint(float x, float y, Colour colour) {
  const int32_t px = ToPixel(x);
  const int32_t py = ToPixel(y);
  const auto plot = [&](Surface& s) {
    if (s.Contains(px, py)) s.At(px, py) = colour;
  };
  plot(window_.VisibleSurface());
  if (persistent_) plot(window_.PersistentSurface());
  textX_ = x;
  textY_ = y;
  Touched();
}

void Canvas::DrawCircle(float x, float y, float radius, Colour rim) {
  const int32_t cx = ToPixel(x);
  const int32_t cy = ToPixel(y);
  const int32_t r = ToPixel(radius);
  // A pixel belongs to the disc when its centre lies within r + 1/2 of the circle's centre; the
  // rim is every disc pixel with a 4-neighbour outside the disc, so it is one pixel wide.
  const int64_t limit = static_cast<int64_t>(r) * r + r;  // (r + 1/2)^2 rounded down
  // For r = 2 the limit is 6: offset (2, 1) gives 5 and is in, (2, 2) gives 8 and is out. For r =
  // 0 only the centre passes, and it takes the rim colour.
  const auto inside = [&](int64_t dx, int64_t dy) { return dx * dx + dy * dy <= limit; };
  const auto draw = [&](Surface& s) {
    const int32_t top = std::max(cy - r, 0), bottom = std::min(cy + r, s.height - 1);
    const int32_t left = std::max(cx - r, 0), right = std::min(cx + r, s.width - 1);
    for (int32_t py = top; py <= bottom; ++py) {
      const int64_t dy = py - cy;
      for (int32_t px = left; px <= right; ++px) {
        const int64_t dx = px - cx;
        if (!inside(dx, dy)) continue;
        // Neighbours are judged by offset, not by what the surface holds, so a disc cut by the
        // border gets no rim along the cut.
        const bool edge = !inside(dx - 1, dy) || !inside(dx + 1, dy) || !inside(dx, dy - 1) ||
                          !inside(dx, dy + 1);
        s.At(px, py) = edge ? rim : kWhite;
      }
    }
  };
  // A negative radius draws nothing, yet the text position still moves.
  if (r >= 0) {
    draw(window_.VisibleSurface());
    if (persistent_) draw(window_.PersistentSurface());
  }
  textX_ = x;
  textY_ = y;
  Touched();
}

void Canvas::PrintLine(std::string_view text) {
  const int32_t lineHeight = window_.LineHeight();
  for (;;) {
    const size_t end = text.find('\r');
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) {
      const int32_t px = ToPixel(textX_), py = ToPixel(textY_);
      window_.DrawText(window_.VisibleSurface(), px, py, line);
      if (persistent_) window_.DrawText(window_.PersistentSurface(), px, py, line);
    }
    // Empty lines advance too. With a line height of 16, "a\rb" printed from (40, 10) puts "a"
    // there, "b" at (0, 26), and ends at (0, 42).
    textX_ = 0;
    textY_ += static_cast<float>(lineHeight);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  Touched();
}

void Canvas::PrintLine(int32_t number) {
  PrintLine(NumText(number));
}

void Canvas::ClearSurface() {
  window_.VisibleSurface().Fill(kBlack);
  if (persistent_) window_.PersistentSurface().Fill(kBlack);
  textX_ = 0;
  textY_ = 0;
  Touched();
}

// Index 9 reads entry 1, 0x0000FF; anything outside 8 to 15 gives black.
Colour Canvas::PaletteColor(int index) {
  return index >= 8 && index <= 15 ? kBrightPalette[index - 8] : 0;
}

}  // namespace drovik
