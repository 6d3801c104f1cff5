#include <gtest/gtest.h>

#include <vector>

#include "platform/surface.h"

namespace drovik {
namespace {

constexpr uint32_t kSrcCopy = 0x00CC0020;

void Scatter(Surface& s) {
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) s.At(x, y) = (y * 131 + x * 7) & 0xFFFFFF;
}

// What a blit must leave, pixel by pixel: the source read whole before anything is written.
std::vector<uint32_t> Expected(const Surface& s, int32_t x, int32_t y, int32_t width,
                               int32_t height, int32_t srcX, int32_t srcY, bool copy) {
  std::vector<uint32_t> out(s.pixels, s.pixels + static_cast<size_t>(s.stride) * s.height);
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t col = 0; col < width; ++col) {
      const int32_t dx = x + col, dy = y + row, sx = srcX + col, sy = srcY + row;
      if (!s.Contains(dx, dy) || (copy && !s.Contains(sx, sy))) continue;
      out[static_cast<size_t>(dy) * s.stride + dx] = copy ? s.At(sx, sy) : 0;
    }
  }
  return out;
}

// Blits within one buffer, as the scroll does: whole rows (the one-block path) and part rows,
// overlapping both ways, clipped, and the row fill.
TEST(SoftwareBitBltTest, LeavesWhatAPixelByPixelBlitLeaves) {
  struct Case {
    int32_t x, y, width, height, srcX, srcY;
    uint32_t rop;
  };
  const Case cases[] = {
      {0, 1, 40, 29, 0, 0, kSrcCopy},    // whole rows one down: the scroll
      {0, 0, 40, 29, 0, 1, kSrcCopy},    // whole rows one up
      {0, 5, 40, 40, 0, 0, kSrcCopy},    // whole rows, clipped at the bottom
      {0, 0, 40, 1, 0, 0, 1},            // the row fill
      {0, 3, 40, 2, 0, 0, 0x00000042},   // whole rows blackened
      {1, 1, 39, 29, 0, 0, kSrcCopy},    // part rows overlapping down and right
      {0, 0, 30, 20, 5, 4, kSrcCopy},    // part rows overlapping up and left
      {-5, -3, 50, 10, 0, 0, kSrcCopy},  // clipped at the top left
      {10, 10, 100, 100, 0, 0, 1},       // a fill clipped at the bottom right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << " from " << c.srcX << ","
                                    << c.srcY << " size " << c.width << "x" << c.height);
    OwnedSurface owned(40, 30);
    Surface& s = owned.surface();
    Scatter(s);
    const bool copy = c.rop == kSrcCopy;
    const std::vector<uint32_t> expected =
        Expected(s, c.x, c.y, c.width, c.height, c.srcX, c.srcY, copy);
    SoftwareBitBlt(s, c.x, c.y, c.width, c.height, s, c.srcX, c.srcY, c.rop);
    EXPECT_EQ(std::vector<uint32_t>(s.pixels, s.pixels + expected.size()), expected);
  }
}

}  // namespace
}  // namespace drovik
