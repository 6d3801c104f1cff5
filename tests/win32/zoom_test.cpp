// How the field's pixels stand on a screen of device pixels: which zoom a monitor gets, and the
// conversions both ways, which must agree on every device pixel of a block.
#include "platform/win32/zoom.h"

#include <gtest/gtest.h>

namespace drovik::win32 {
namespace {

TEST(ZoomTest, TheZoomIsTheWholePartOfTheScaleThatFitsTheWorkArea) {
  struct Case {
    int32_t dpi, workWidth, workHeight, k;
  };
  // A frame as Windows 10 draws it at 100 %: borders and a caption with a menu bar.
  constexpr int32_t kFrameWidth = 16, kFrameHeight = 59;
  const Case cases[] = {
      {96, 1920, 1040, 1},   // 100 %
      {120, 1920, 1040, 1},  // 125 %: pixel for pixel, not a blurred 1.25
      {144, 1920, 1040, 1},  // 150 %
      {168, 1920, 1040, 1},  // 175 %
      {191, 1920, 1040, 1},  // just short of 200 %
      {192, 1920, 1040, 2},  // 200 %
      {288, 3840, 2080, 3},  // 300 %
      {384, 3840, 2080, 4},  // 400 %
      {480, 3840, 1500, 4},  // 500 %, where four times the field and the frame is all that fits
      {192, 1366, 728, 2},   // 600 + 59 rows fit exactly enough
      {192, 1366, 658, 1},   // one row short of fitting twice
      {192, 915, 1040, 1},   // one column short of fitting twice
      {288, 1366, 728, 2},   // the work area, not the scale, decides
      {96, 400, 280, 1},     // a screen too small for the field still shows it whole
      {72, 1920, 1040, 1},   // a scale below 100 % never shrinks it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomFor(c.dpi, c.workWidth, c.workHeight, kFrameWidth, kFrameHeight), c.k)
        << c.dpi << " dpi in " << c.workWidth << " x " << c.workHeight;
  }
}

// Windows draws the caption and the menu bar at the monitor's scale, in no whole blocks; the rules
// hear of them at 96 dpi, so a taller caption at 125 % does not move the lane up the field.
TEST(ZoomTest, TheFrameIsMeasuredAtThePlainScale) {
  struct Case {
    int32_t deviceLength, dpi, plain;
  };
  const Case cases[] = {
      {41, 96, 41},   // as it is
      {51, 120, 41},  // 40.8
      {59, 144, 39},  // 39.33
      {77, 192, 39},  // 38.5, rounded up
      {76, 192, 38},  // 38
      {0, 144, 0},    // nothing above the client area
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameAtPlainScale(c.deviceLength, c.dpi), c.plain)
        << c.deviceLength << " at " << c.dpi;
}

// Every device pixel inside the clip a game rectangle maps to stands on a game pixel of that
// rectangle, a lane of one game row holds the pointer on one device row in the middle of its
// block, and the columns take every device column of the end blocks, and no more.
TEST(ZoomTest, DevicePixelsAndGamePixelsAgreeWhereverTheClientAreaStands) {
  struct Case {
    int32_t k, deviceLeft, deviceTop;
    GamePoint gameOrigin;
  };
  const Case cases[] = {
      {1, 415, 381, {415, 381}},
      {2, 190, 248, {95, 124}},  // placed by the game: a whole number of blocks
      {2, 191, 249, {95, 124}},  // placed by the system one device pixel off
      {3, 1000, 77, {333, 25}},
      {2, -1283, -41, {-642, -21}}  // on a monitor left of and above the primary one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "k " << c.k << " at " << c.deviceLeft << "," << c.deviceTop);
    const Zoom zoom(c.k, c.deviceLeft, c.deviceTop);
    EXPECT_EQ(zoom.gameOrigin(), c.gameOrigin);
    // The client area's first and last device pixels of its first and last game pixels.
    EXPECT_EQ(zoom.ClientToGame(0, 0), (GamePoint{0, 0}));
    EXPECT_EQ(zoom.ClientToGame(c.k - 1, c.k - 1), (GamePoint{0, 0}));
    EXPECT_EQ(zoom.ClientToGame(c.k, 2 * c.k - 1), (GamePoint{1, 1}));
    EXPECT_EQ(zoom.ClientToGame(kFieldWidth * c.k - 1, kFieldHeight * c.k - 1),
              (GamePoint{kFieldWidth - 1, kFieldHeight - 1}));
    EXPECT_EQ(zoom.ScreenToGame(c.deviceLeft - 1, c.deviceTop - 1),
              (GamePoint{c.gameOrigin.x - 1, c.gameOrigin.y - 1}));

    const Rect32 lane{c.gameOrigin.x + 2, c.gameOrigin.y + 219, c.gameOrigin.x + 449,
                      c.gameOrigin.y + 219};
    const Rect32 device = zoom.GameToScreen(lane);
    EXPECT_EQ(device.top, device.bottom);
    EXPECT_EQ(device.top, c.deviceTop + 219 * c.k + c.k / 2);
    EXPECT_EQ(device.left, c.deviceLeft + 2 * c.k);
    EXPECT_EQ(device.right, c.deviceLeft + kFieldWidth * c.k - 1);
    for (int32_t x = device.left - 1; x <= device.right + 1; ++x) {
      const GamePoint at = zoom.ScreenToGame(x, device.top);
      const bool inside = x >= device.left && x <= device.right;
      EXPECT_EQ(at.x >= lane.left && at.x <= lane.right, inside) << "device column " << x;
      EXPECT_EQ(at.y, lane.top);
      // What the game hears of in its client pixels is the same game pixel.
      const GamePoint client = zoom.ClientToGame(x - c.deviceLeft, device.top - c.deviceTop);
      EXPECT_EQ(client.x, at.x - c.gameOrigin.x);
      EXPECT_EQ(client.y, at.y - c.gameOrigin.y);
    }
    EXPECT_EQ(zoom.ToDevice(kFieldWidth), kFieldWidth * c.k);
    EXPECT_EQ(zoom.ToGame(kFieldWidth * c.k + c.k - 1), kFieldWidth);
  }
}

}  // namespace
}  // namespace drovik::win32
