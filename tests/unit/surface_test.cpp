// The software blit and the surface's ring of rows: whatever the blits, the picture read through
// the surface is what the plain blit leaves on a plain buffer, and every row shows up exactly once
// in the runs a backend presents.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "platform/surface.h"
#include "support/reference_blit.h"

namespace drovik {
namespace {

constexpr uint32_t kSrcCopy = 0x00CC0020;

void Scatter(Surface& s, uint32_t seed) {
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) s.At(x, y) = (y * 131 + x * 7 + seed) & 0xFFFFFF;
}

// The picture row by row, as the game reads it.
std::vector<uint32_t> Picture(const Surface& s) {
  std::vector<uint32_t> all;
  for (int32_t y = 0; y < s.height; ++y)
    all.insert(all.end(), s.Address(0, y), s.Address(0, y) + s.width);
  return all;
}

struct Blit {
  int32_t x, y, width, height, srcX, srcY;
  uint32_t rop;
};

// Blits within one buffer: the scroll and its row fill, whole rows and part rows overlapping both
// ways, clipped, blackened.
constexpr Blit kBlits[] = {
    {0, 1, 40, 25, 0, 0, kSrcCopy},    // whole rows one down, the bottom ones left: the scroll
    {0, 0, 40, 1, 0, 0, 1},            // the scroll's row fill
    {0, 3, 40, 20, 0, 0, kSrcCopy},    // whole rows three down, a shorter ring
    {0, 0, 40, 29, 0, 1, kSrcCopy},    // whole rows one up
    {0, 5, 40, 40, 0, 0, kSrcCopy},    // whole rows, clipped at the bottom
    {0, 15, 40, 15, 0, 0, kSrcCopy},   // as far down as rows move: no ring
    {0, 3, 40, 2, 0, 0, 0x00000042},   // whole rows blackened
    {1, 1, 39, 29, 0, 0, kSrcCopy},    // part rows overlapping down and right
    {0, 0, 30, 20, 5, 4, kSrcCopy},    // part rows overlapping up and left
    {-5, -3, 50, 10, 0, 0, kSrcCopy},  // clipped at the top left
    {10, 10, 100, 100, 0, 0, 1},       // a fill clipped at the bottom right
    {0, 2, 40, 27, 0, 1, kSrcCopy},    // whole rows one down, not from the top
};

// Each blit on a fresh surface, and on one whose rows the scroll has already turned part way
// round its ring.
TEST(SoftwareBitBltTest, LeavesWhatThePlainBlitLeavesWhereverTheRingStands) {
  for (const int turned : {0, 7, 29}) {
    for (const Blit& c : kBlits) {
      SCOPED_TRACE(testing::Message()
                   << "turned " << turned << ", at " << c.x << "," << c.y << " from " << c.srcX
                   << "," << c.srcY << " size " << c.width << "x" << c.height << " rop " << c.rop);
      OwnedSurface game(40, 30), plain(40, 30);
      Scatter(game.surface(), 1);
      Scatter(plain.surface(), 1);
      for (int pass = 0; pass < turned; ++pass) {
        SoftwareBitBlt(game.surface(), 0, 1, 40, 25, game.surface(), 0, 0, kSrcCopy);
        test::ReferenceBitBlt(plain.surface(), 0, 1, 40, 25, plain.surface(), 0, 0, kSrcCopy);
        game.surface().At(pass % 40, 0) = plain.surface().At(pass % 40, 0) = 0x1000 + pass;
      }
      ASSERT_EQ(Picture(game.surface()), Picture(plain.surface()));
      SoftwareBitBlt(game.surface(), c.x, c.y, c.width, c.height, game.surface(), c.srcX, c.srcY,
                     c.rop);
      test::ReferenceBitBlt(plain.surface(), c.x, c.y, c.width, c.height, plain.surface(), c.srcX,
                            c.srcY, c.rop);
      EXPECT_EQ(Picture(game.surface()), Picture(plain.surface()));
    }
  }
}

// Long random sequences of the blits above, with pixels drawn between them; after each, the
// stored runs a backend presents cover every row once, in order, each run's rows one after
// another in memory; unrolling leaves the picture and puts every row in its place.
TEST(SoftwareBitBltTest, AnySequenceOfBlitsKeepsThePictureAndItsStoredRuns) {
  std::mt19937 random(5);
  OwnedSurface game(40, 30), plain(40, 30);
  Scatter(game.surface(), 2);
  Scatter(plain.surface(), 2);
  Surface& s = game.surface();
  for (int step = 0; step < 3000; ++step) {
    // Mostly the scroll, as in play.
    const Blit& c = random() % 4 != 0 ? kBlits[0] : kBlits[random() % std::size(kBlits)];
    SoftwareBitBlt(s, c.x, c.y, c.width, c.height, s, c.srcX, c.srcY, c.rop);
    test::ReferenceBitBlt(plain.surface(), c.x, c.y, c.width, c.height, plain.surface(), c.srcX,
                          c.srcY, c.rop);
    const int32_t px = static_cast<int32_t>(random() % 40),
                  py = static_cast<int32_t>(random() % 30);
    s.At(px, py) = plain.surface().At(px, py) = static_cast<uint32_t>(step + 1);
    ASSERT_EQ(Picture(s), Picture(plain.surface())) << "step " << step;

    int32_t next = 0;
    std::set<const uint32_t*> rows;
    for (const StoredRows& run : s.StoredRuns()) {
      if (run.rows == 0) continue;
      ASSERT_EQ(run.top, next) << "step " << step;
      for (int32_t i = 0; i < run.rows; ++i) {
        ASSERT_EQ(s.Row(run.top + i), s.pixels +
                                          static_cast<size_t>(s.MemoryRow(run.top)) * s.stride +
                                          static_cast<size_t>(i) * s.stride);
        rows.insert(s.Row(run.top + i));
      }
      next = run.top + run.rows;
    }
    ASSERT_EQ(next, s.height);
    ASSERT_EQ(rows.size(), static_cast<size_t>(s.height));
  }
  s.Unroll();
  EXPECT_EQ(Picture(s), Picture(plain.surface()));
  EXPECT_EQ(std::vector<uint32_t>(s.pixels, s.pixels + 40 * 30), Picture(plain.surface()));
}

}  // namespace
}  // namespace drovik
