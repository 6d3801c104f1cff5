#include "platform/surface.h"

#include <algorithm>
#include <cstring>

namespace drovik {

void Surface::Fill(Colour c) {
  for (int32_t y = 0; y < height; ++y) std::fill_n(&At(0, y), width, c);
}

OwnedSurface::OwnedSurface(int32_t width, int32_t height)
    : memory_(static_cast<size_t>(width) * height, 0) {
  surface_.width = width;
  surface_.height = height;
  surface_.stride = width;
  surface_.pixels = memory_.data();
}

void SoftwareBitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                    const Surface& src, int32_t srcX, int32_t srcY, uint32_t rop) {
  // Clip the rectangle so that both the destination and (for copies) the source stay inside.
  const uint32_t op = (rop >> 16) & 0xFF;
  const bool copy = rop == 0x00CC0020;
  if (!copy && op != 0) return;  // the game uses no other operation
  if (x < 0) {
    width += x;
    srcX -= x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    srcY -= y;
    y = 0;
  }
  width = std::min(width, dst.width - x);
  height = std::min(height, dst.height - y);
  if (copy) {
    if (srcX < 0) {
      width += srcX;
      x -= srcX;
      srcX = 0;
    }
    if (srcY < 0) {
      height += srcY;
      y -= srcY;
      srcY = 0;
    }
    width = std::min(width, src.width - srcX);
    height = std::min(height, src.height - srcY);
  }
  if (width <= 0 || height <= 0) return;
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
  // Whole rows of buffers without padding are one block: one call instead of one a row, which is
  // most of what a scroll pass costs beyond the bytes it moves. memmove handles the overlap.
  const bool wholeRows =
      x == 0 && width == dst.stride && (!copy || (srcX == 0 && width == src.stride));
  if (wholeRows) {
    if (copy)
      std::memmove(&dst.At(0, y), src.Address(0, srcY), rowBytes * height);
    else
      std::memset(&dst.At(0, y), 0, rowBytes * height);
    return;
  }
  if (!copy) {
    for (int32_t row = 0; row < height; ++row) std::memset(&dst.At(x, y + row), 0, rowBytes);
    return;
  }
  // Walk rows away from the overlap so no source row is overwritten before it is read;
  // memmove covers the overlap within a row.
  if (dst.pixels == src.pixels && y > srcY) {
    for (int32_t row = height - 1; row >= 0; --row)
      std::memmove(&dst.At(x, y + row), src.Address(srcX, srcY + row), rowBytes);
  } else {
    for (int32_t row = 0; row < height; ++row)
      std::memmove(&dst.At(x, y + row), src.Address(srcX, srcY + row), rowBytes);
  }
}

}  // namespace drovik
