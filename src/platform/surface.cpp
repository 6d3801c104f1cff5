#include "platform/surface.h"

#include <algorithm>
#include <cstring>

namespace drovik {

std::array<StoredRows, 3> Surface::StoredRuns() const {
  const int32_t ring = std::min(ringRows, height);
  if (ring == 0 || ringStart == 0) return {StoredRows{0, height}, {}, {}};
  // From picture row 0 to the ring's last memory row, then from its first memory row, then the
  // rows below the ring.
  const int32_t firstRun = ring - ringStart;
  return {StoredRows{0, firstRun}, StoredRows{firstRun, ringStart},
          StoredRows{ring, height - ring}};
}

void Surface::Unroll() {
  if (ringRows > 0 && ringStart != 0) {
    const size_t rowPixels = static_cast<size_t>(stride);
    std::rotate(pixels, pixels + ringStart * rowPixels, pixels + ringRows * rowPixels);
    if (changedRows != nullptr) std::fill_n(changedRows, std::min(ringRows, height), 1);
  }
  ringRows = 0;
  ringStart = 0;
}

void Surface::MarkAllChanged() {
  if (changedRows != nullptr) std::fill_n(changedRows, height, 1);
}

void Surface::Fill(Colour c) {
  ringRows = 0;
  ringStart = 0;
  for (int32_t y = 0; y < height; ++y) std::fill_n(Row(y), width, c);
}

OwnedSurface::OwnedSurface(int32_t width, int32_t height)
    : memory_(static_cast<size_t>(width) * height, 0) {
  surface_.width = width;
  surface_.height = height;
  surface_.stride = width;
  surface_.pixels = memory_.data();
}

namespace {

// The rows [0, shift + rows) of `s` moving `shift` rows down, the top `shift` rows left as they
// were: as the ring of those rows turns by `shift`, each picture row ends up holding the row
// `shift` above it, the top ones the ring's last rows; those `shift` rows are then copied back
// from where the turn took them. Costs `shift` rows instead of `rows`.
void TurnRing(Surface& s, int32_t shift, int32_t rows) {
  const int32_t ring = shift + rows;
  if (s.ringRows != ring) s.Unroll();
  s.ringRows = ring;
  s.ringStart = s.ringStart >= shift ? s.ringStart - shift : s.ringStart - shift + ring;
  const size_t rowBytes = static_cast<size_t>(s.width) * sizeof(uint32_t);
  for (int32_t y = 0; y < shift; ++y) std::memcpy(s.Row(y), s.Address(0, y + shift), rowBytes);
}

}  // namespace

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
  // The scroll: whole rows from the top of a surface moved down within it, by fewer rows than
  // move.
  if (copy && &dst == &src && x == 0 && srcX == 0 && width == dst.width && srcY == 0 && y > 0 &&
      y < height) {
    TurnRing(dst, y, height);
    return;
  }
  if (!copy) {
    for (int32_t row = 0; row < height; ++row) std::memset(dst.Row(y + row) + x, 0, rowBytes);
    return;
  }
  // Walk rows away from the overlap so no source row is overwritten before it is read;
  // memmove covers the overlap within a row.
  if (dst.pixels == src.pixels && y > srcY) {
    for (int32_t row = height - 1; row >= 0; --row)
      std::memmove(dst.Row(y + row) + x, src.Address(srcX, srcY + row), rowBytes);
  } else {
    for (int32_t row = 0; row < height; ++row)
      std::memmove(dst.Row(y + row) + x, src.Address(srcX, srcY + row), rowBytes);
  }
}

}  // namespace drovik
