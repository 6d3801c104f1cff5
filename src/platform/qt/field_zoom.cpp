#include "platform/qt/field_zoom.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace drovik::qt {

namespace {

// A position computed as a logical coordinate times the ratio lands a rounding error away from
// the device pixel it stands for.
constexpr double kSlack = 1e-3;

// Device pixels the window's border and menu bar take beside the client area, per logical pixel.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 80;

}  // namespace

int ZoomFor(double ratio, int roomWidth, int roomHeight) {
  int zoom = std::max(1, static_cast<int>(std::floor(ratio + 0.5)));
  const auto fits = [&](int k) {
    return kFieldWidth * k + kFrameWidth * ratio <= roomWidth &&
           kFieldHeight * k + kFrameHeight * ratio <= roomHeight;
  };
  while (zoom > 1 && !fits(zoom)) --zoom;
  return zoom;
}

int ViewExtent(int fieldPixels, int zoom, double ratio) {
  const int device = fieldPixels * zoom;
  // A whole ratio puts every whole logical position on a whole device pixel.
  const bool whole = std::abs(ratio - std::round(ratio)) < kSlack;
  return static_cast<int>(std::ceil((whole ? device : device + 1) / ratio - kSlack));
}

int ImageStart(double viewStart, double viewExtent, int imageExtent) {
  const int first = static_cast<int>(std::ceil(viewStart - kSlack));
  const double room = viewStart + viewExtent - first - imageExtent;
  return first + std::max(0, static_cast<int>(std::floor(room / 2 + kSlack)));
}

int FieldPixelAt(double device, int imageStart, int zoom) {
  return FloorDiv(static_cast<int>(std::floor(device + kSlack)) - imageStart, zoom);
}

int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace drovik::qt
