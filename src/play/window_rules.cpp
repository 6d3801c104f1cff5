#include "play/window_rules.h"

#include <cmath>

namespace drovik {

namespace {

constexpr int32_t kBorderPx = 3;
constexpr int32_t kClassicAboveClientPx = 40;
// The lane stands this far above the bottom of a window as tall as the field and its caption.
constexpr int32_t kLaneAboveFieldBottomPx = 40;
constexpr int32_t kLaneInsetPx = 5;

int32_t OuterLeft(const WindowGeometry& g) {
  return g.clientLeft - kBorderPx;
}

int32_t AboveClient(const WindowGeometry& g) {
  return g.aboveClient.value_or(kClassicAboveClientPx);
}

int32_t OuterTop(const WindowGeometry& g) {
  return g.clientTop - AboveClient(g);
}

int32_t Centred(int32_t screen, int32_t outer) {
  return static_cast<int32_t>(std::nearbyint((static_cast<double>(screen) - outer) / 2));
}

}  // namespace

ScreenPoint CentredClientOrigin(const WindowGeometry& g) {
  const int32_t outerWidth = g.clientWidth + 2 * kBorderPx;
  const int32_t outerHeight = AboveClient(g) + g.clientHeight + kBorderPx;
  return {Centred(g.screenWidth, outerWidth) + kBorderPx,
          Centred(g.screenHeight, outerHeight) + AboveClient(g)};
}

Rect32 LaneFor(const WindowGeometry& g, int16_t fieldWidth, int16_t fieldHeight) {
  const int32_t row = OuterTop(g) + fieldHeight - kLaneAboveFieldBottomPx;
  return {OuterLeft(g) + kLaneInsetPx, row, OuterLeft(g) + fieldWidth + 2, row};
}

Rect32 WholeScreen(const WindowGeometry& g) {
  return {0, 0, g.screenWidth, g.screenHeight};
}

bool TooNarrowToPlay(const WindowGeometry& g) {
  // The only rule stated in twips: 6828 twips is a window of 456 pixels with its borders.
  constexpr int32_t kTwipsPerPixel = 15;
  constexpr int32_t kMinimumOuterWidthTwips = 6828;
  return (g.clientWidth + 2 * kBorderPx) * kTwipsPerPixel < kMinimumOuterWidthTwips;
}

}  // namespace drovik
