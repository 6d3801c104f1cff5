// The field's zoom at every device pixel ratio a desktop sets: whole blocks inside the view,
// starting on a whole device pixel wherever the view's edge falls, and every device pixel of a
// block giving back that block's field pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/platform.h"
#include "platform/qt/field_zoom.h"

namespace drovik::test {
namespace {

using qt::FieldPixelAt;
using qt::ImageStart;
using qt::ViewExtent;
using qt::ZoomFor;

struct Ratio {
  double ratio;
  int zoom;
};
constexpr Ratio kRatios[] = {{1, 1}, {1.25, 1}, {1.5, 2}, {1.75, 2}, {2, 2}, {2.5, 3}, {3, 3}};

TEST(FieldZoom, EveryRatioZoomsByAWholeNumberInsideTheViewWhereverItsEdgeFalls) {
  for (const Ratio& r : kRatios) {
    SCOPED_TRACE(r.ratio);
    EXPECT_EQ(ZoomFor(r.ratio, 4000, 4000), r.zoom);
    for (const int field : {kFieldWidth, kFieldHeight}) {
      const int image = field * r.zoom;
      const double extent = ViewExtent(field, r.zoom, r.ratio) * r.ratio;
      // The view's edge at every whole logical offset a menu bar may give it.
      for (int logical = 0; logical < 40; ++logical) {
        const double edge = logical * r.ratio;
        const int start = ImageStart(edge, extent, image);
        ASSERT_GE(start, edge - 1e-9) << logical;
        ASSERT_LE(start + image, edge + extent + 1e-9) << logical;
        // The spare room split about evenly: less than a logical pixel and a device pixel a
        // side.
        ASSERT_LT(start - edge, r.ratio + 1) << logical;
        ASSERT_LT(edge + extent - (start + image), r.ratio + 1) << logical;
        // A pointer at each device pixel, as Qt reports it: logical, relative to the view.
        for (int device = start; device < start + image; ++device) {
          const double position = (device - edge) / r.ratio;
          ASSERT_EQ(FieldPixelAt(edge + position * r.ratio, start, r.zoom),
                    (device - start) / r.zoom)
              << logical << " " << device;
        }
      }
    }
  }
}

TEST(FieldZoom, ZoomIsNeverMoreThanTheScreenHasRoomForNorLessThanOne) {
  // Three times over needs 1350 x 900 device pixels and the frame.
  EXPECT_EQ(ZoomFor(3, 1600, 1200), 3);
  EXPECT_EQ(ZoomFor(3, 1024 * 3, 768 * 3), 3);
  EXPECT_EQ(ZoomFor(3, 1024, 768), 1);
  EXPECT_EQ(ZoomFor(3, 1024, 1000), 2);
  EXPECT_EQ(ZoomFor(2, 300, 200), 1);
}

}  // namespace
}  // namespace drovik::test
