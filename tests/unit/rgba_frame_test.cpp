// The canvas's copy of a surface: placed run by run it shows the surface's picture after any mix
// of scrolls, drawing and unrolling, and an update converts only the rows that were written.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/rgba_frame.h"
#include "platform/surface.h"

namespace drovik {
namespace {

constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr int32_t kWidth = 7;  // odd: the last pixel of a row is converted alone
constexpr int32_t kHeight = 12;

// What the canvas shows once every run is put: picture row by row, four bytes a pixel.
std::vector<uint8_t> Placed(const RgbaFrame& frame) {
  std::vector<uint8_t> shown(static_cast<size_t>(frame.width()) * frame.height() * 4, 0xEE);
  const size_t rowBytes = static_cast<size_t>(frame.width()) * 4;
  for (const RgbaFrame::Run& run : frame.runs()) {
    for (int32_t i = 0; i < run.rows; ++i) {
      const uint8_t* from = frame.bytes() + (run.frameRow + i) * rowBytes;
      std::copy_n(from, rowBytes, shown.begin() + (run.top + i) * rowBytes);
    }
  }
  return shown;
}

std::vector<uint8_t> Expected(const Surface& s) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      const uint32_t p = s.At(x, y);
      bytes.insert(bytes.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                 static_cast<uint8_t>(p), 0xFF});
    }
  }
  return bytes;
}

// One pass of the playfield's scroll: the rows above the bottom ones down by one, the top row
// blackened.
void Scroll(Surface& s) {
  SoftwareBitBlt(s, 0, 1, s.width, s.height - 3, s, 0, 0, kSrcCopy);
  SoftwareBitBlt(s, 0, 0, s.width, 1, s, 0, 0, 1);
}

struct Change {
  const char* what;
  std::function<void(Surface&)> apply;
  int32_t rowsConverted;
};

TEST(RgbaFrameTest, PlacedRunsShowThePictureAndOnlyChangedRowsAreConverted) {
  OwnedSurface owned(kWidth, kHeight);
  Surface& s = owned.surface();
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) s.At(x, y) = 0x010203u * static_cast<uint32_t>(y * 9 + x);
  RgbaFrame frame;
  ASSERT_EQ(frame.Update(s), kHeight);

  const Change changes[] = {
      {"nothing", [](Surface&) {}, 0},
      // The top row is blackened where the ring's last row was: one row in memory changed.
      {"a scroll pass", Scroll, 1},
      {"three passes", [](Surface& t) { Scroll(t), Scroll(t), Scroll(t); }, 3},
      {"a pixel in the ring", [](Surface& t) { t.At(3, 4) = 0xFFFFFF; }, 1},
      {"the last pixel of a row", [](Surface& t) { t.At(kWidth - 1, 2) = 0xABCDEF; }, 1},
      {"a pixel below the ring", [](Surface& t) { t.At(0, kHeight - 1) = 0x00FF00; }, 1},
      {"a pass, then a disc drawn over two rows",
       [](Surface& t) {
         Scroll(t);
         t.At(1, 1) = t.At(2, 2) = 0xFFFFFF;
       },
       3},
      // Every row of the ring (all but the two below it) moves in memory.
      {"unrolled", [](Surface& t) { t.Unroll(); }, kHeight - 2},
      // Written, if with what it held: converted again all the same.
      {"a pixel written over with itself", [](Surface& t) { t.At(0, 0) = t.At(0, 0); }, 1},
      {"filled", [](Surface& t) { t.Fill(0x000080); }, kHeight},
      {"written through its memory, then said so",
       [](Surface& t) {
         t.pixels[5] = 0xC0FFEE;
         t.MarkAllChanged();
       },
       kHeight},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply(s);
    EXPECT_EQ(frame.Update(s), change.rowsConverted);
    EXPECT_EQ(Placed(frame), Expected(s));
  }
}

TEST(RgbaFrameTest, ASurfaceOfAnotherSizeIsConvertedWhole) {
  OwnedSurface small(3, 2);
  OwnedSurface large(5, 4);
  small.surface().Fill(0x123456);
  large.surface().Fill(0x654321);
  RgbaFrame frame;
  EXPECT_EQ(frame.Update(small.surface()), 2);
  EXPECT_EQ(frame.Update(large.surface()), 4);
  EXPECT_EQ(Placed(frame), Expected(large.surface()));
  // The surface left behind writes no more flags to the frame.
  EXPECT_EQ(small.surface().changedRows, nullptr);
}

TEST(RgbaFrameTest, ASurfaceOutlivingItsFrameIsLetGo) {
  OwnedSurface owned(4, 3);
  {
    RgbaFrame frame;
    frame.Update(owned.surface());
    EXPECT_NE(owned.surface().changedRows, nullptr);
  }
  EXPECT_EQ(owned.surface().changedRows, nullptr);
  owned.surface().At(1, 1) = 0xFFFFFF;  // under the address sanitizer: no write to freed flags
}

}  // namespace
}  // namespace drovik
