#include "platform/qt/opaque_frame.h"

namespace drovik::qt {

OpaqueFrame::OpaqueFrame(const Surface& surface)
    : surface_(surface), image_(surface.width, surface.height, QImage::Format_RGB32) {}

const QImage& OpaqueFrame::Update() {
  // The sizes in locals: a store through `to` could otherwise change them as far as the compiler
  // knows, and it would reload them for every pixel instead of copying whole vectors at a time.
  const int32_t width = surface_.width;
  const int32_t height = surface_.height;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* from = surface_.Address(0, y);
    auto* to = reinterpret_cast<uint32_t*>(image_.scanLine(y));
    for (int32_t x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
  }
  return image_;
}

}  // namespace drovik::qt
