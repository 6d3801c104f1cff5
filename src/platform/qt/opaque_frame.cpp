#include "platform/qt/opaque_frame.h"

#include <cstring>

namespace drovik::qt {

OpaqueFrame::OpaqueFrame(const Surface& surface)
    : surface_(surface), image_(surface.width, surface.height, QImage::Format_RGB32) {}

const QImage& OpaqueFrame::Update(int zoom) {
  // The sizes in locals: a store through `to` could otherwise change them as far as the compiler
  // knows, and it would reload them for every pixel instead of copying whole vectors at a time.
  const int32_t width = surface_.width;
  const int32_t height = surface_.height;
  if (image_.width() != width * zoom || image_.height() != height * zoom)
    image_ = QImage(width * zoom, height * zoom, QImage::Format_RGB32);
  const size_t rowBytes = static_cast<size_t>(width) * zoom * 4;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* from = surface_.Address(0, y);
    auto* to = reinterpret_cast<uint32_t*>(image_.scanLine(y * zoom));
    if (zoom == 1) {
      for (int32_t x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
    } else {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t pixel = from[x] | 0xFF000000u;
        for (int i = 0; i < zoom; ++i) to[x * zoom + i] = pixel;
      }
    }
    // The block's other rows are the first one again.
    for (int i = 1; i < zoom; ++i) std::memcpy(image_.scanLine(y * zoom + i), to, rowBytes);
  }
  return image_;
}

}  // namespace drovik::qt
