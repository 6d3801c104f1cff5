#include "support/reference_blit.h"

#include <algorithm>
#include <vector>

namespace drovik::test {

void ReferenceBitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                     const Surface& src, int32_t srcX, int32_t srcY, uint32_t rop) {
  const bool copy = rop == 0x00CC0020;
  if (!copy && ((rop >> 16) & 0xFF) != 0) return;
  // The columns, counted from the rectangle's left, whose pixel lies inside both surfaces (the
  // source only for a copy); the same for every row.
  int32_t first = std::max(0, -x), end = std::min(width, dst.width - x);
  if (copy) {
    first = std::max(first, -srcX);
    end = std::min(end, src.width - srcX);
  }
  if (first >= end) return;
  // Each row read, or left out where the source row lies outside its surface.
  const size_t span = static_cast<size_t>(end - first);
  std::vector<uint32_t> read(span * static_cast<size_t>(std::max(height, 0)));
  std::vector<bool> inside(static_cast<size_t>(std::max(height, 0)));
  for (int32_t row = 0; row < height; ++row) {
    inside[row] = !copy || src.Contains(0, srcY + row);
    if (copy && inside[row]) {
      const uint32_t* from = src.Address(srcX + first, srcY + row);
      std::copy(from, from + span, read.begin() + static_cast<ptrdiff_t>(row * span));
    }
  }
  for (int32_t row = 0; row < height; ++row) {
    if (!inside[row] || !dst.Contains(0, y + row)) continue;
    const auto from = read.begin() + static_cast<ptrdiff_t>(row * span);
    std::copy(from, from + static_cast<ptrdiff_t>(span), &dst.At(x + first, y + row));
  }
}

}  // namespace drovik::test
