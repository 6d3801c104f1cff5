#include "platform/qt/opaque_frame.h"

namespace drovik::qt {

OpaqueFrame::OpaqueFrame(const Surface& surface)
    : surface_(surface), image_(surface.width, surface.height, QImage::Format_RGB32) {}

const QImage& OpaqueFrame::Update() {
  for (int32_t y = 0; y < surface_.height; ++y) {
    const uint32_t* from = surface_.Address(0, y);
    auto* to = reinterpret_cast<uint32_t*>(image_.scanLine(y));
    for (int32_t x = 0; x < surface_.width; ++x) to[x] = from[x] | 0xFF000000u;
  }
  return image_;
}

}  // namespace drovik::qt
