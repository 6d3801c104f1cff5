/*
 * Picks the zoom factor from a monitor's scale and work area, and converts positions by offsets
 * from the client corner stored in a Zoom, which therefore goes stale once the window moves.
 */
#include "platform/win32/zoom.h"

#include <algorithm>

namespace drovik::win32 {

namespace {

constexpr int32_t kPlainDpi = 96;

}  // namespace

int32_t ZoomFor(int32_t dpi, int32_t workWidth, int32_t workHeight, int32_t frameWidth,
                int32_t frameHeight) {
  const int32_t wanted = dpi / kPlainDpi;
  const int32_t fitsAcross = (workWidth - frameWidth) / kFieldWidth;
  const int32_t fitsDown = (workHeight - frameHeight) / kFieldHeight;
  // The outer max comes last because a cramped work area can make a quotient zero or negative.
  return std::max(1, std::min({wanted, fitsAcross, fitsDown}));
}

int32_t FrameAtPlainScale(int32_t deviceLength, int32_t dpi) {
  if (dpi <= 0) return deviceLength;
  // Adding half the divisor rounds to nearest: 37 at 120 dpi gives 7224 / 240 = 30.
  return (2 * deviceLength * kPlainDpi + dpi) / (2 * dpi);
}

// FloorDiv divides by k_, so it must never be zero.
Zoom::Zoom(int32_t k, int32_t deviceLeft, int32_t deviceTop)
    : k_(std::max(1, k)), deviceLeft_(deviceLeft), deviceTop_(deviceTop) {}

GamePoint Zoom::ScreenToGame(int32_t deviceX, int32_t deviceY) const {
  const GamePoint origin = gameOrigin();
  return {origin.x + FloorDiv(deviceX - deviceLeft_), origin.y + FloorDiv(deviceY - deviceTop_)};
}

Rect32 Zoom::GameToScreen(const Rect32& game) const {
  const GamePoint origin = gameOrigin();
  const auto column = [&](int32_t g) { return deviceLeft_ + (g - origin.x) * k_; };
  const auto row = [&](int32_t g) { return deviceTop_ + (g - origin.y) * k_ + k_ / 2; };
  // With k 3 and deviceLeft_ 100, the origin is 33 and column 35 spans 106 to 108.
  return {column(game.left), row(game.top), column(game.right) + k_ - 1, row(game.bottom)};
}

}  // namespace drovik::win32
