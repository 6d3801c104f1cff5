// What the window presents is opaque on every platform plugin and device pixel ratio, while the
// game's own pixels keep their 0x00RRGGBB values.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <vector>

#include "platform/qt/game_window.h"
#include "platform/qt/opaque_frame.h"

namespace drovik::test {
namespace {

constexpr Colour kColours[] = {0x000000, 0xFFFFFF, 0x80C0FF, 0x0000FF, 0x010101};

// The bytes as they are in memory: QImage::pixel() reports every RGB32 pixel as opaque.
uint32_t Raw(const QImage& image, int x, int y) {
  return reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
}

// A playfield-sized surface striped with the colours above, one per column.
class StripedSurface {
 public:
  StripedSurface() : owned_(450, 300) {
    Surface& s = owned_.surface();
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) s.At(x, y) = kColours[x % std::size(kColours)];
  }
  Surface& surface() { return owned_.surface(); }

 private:
  OwnedSurface owned_;
};

TEST(OpaqueFrame, CopiesEveryColourWithItsAlphaSetAndLeavesTheGamesPixelsAlone) {
  StripedSurface striped;
  const Surface& surface = striped.surface();
  const std::vector<uint32_t> before(surface.pixels, surface.pixels + 450 * 300);
  qt::OpaqueFrame frame(surface);
  const QImage& image = frame.Update();
  for (int32_t y = 0; y < surface.height; ++y)
    for (int32_t x = 0; x < surface.width; ++x)
      ASSERT_EQ(Raw(image, x, y), surface.At(x, y) | 0xFF000000u) << x << "," << y;
  EXPECT_EQ(std::vector<uint32_t>(surface.pixels, surface.pixels + 450 * 300), before);
}

TEST(OpaqueFrame, ShowsWhatTheGameDrewSinceTheLastUpdate) {
  StripedSurface striped;
  qt::OpaqueFrame frame(striped.surface());
  frame.Update();
  striped.surface().At(7, 9) = 0x123456;
  EXPECT_EQ(Raw(frame.Update(), 7, 9), 0xFF123456u);
}

// A backing store with an alpha channel, as on Wayland, at both device pixel ratios the game
// allows: every presented pixel is opaque and of the game's colour.
TEST(FieldViewPresenting, FillsABackingStoreWithAlphaWithOpaquePixelsAtEveryRatio) {
  StripedSurface striped;
  qt::FieldView view(
      striped.surface(), [](const WindowEvent&) {}, nullptr);
  for (const int ratio : {1, 2}) {
    SCOPED_TRACE(ratio);
    QImage store(450 * ratio, 300 * ratio, QImage::Format_ARGB32_Premultiplied);
    store.setDevicePixelRatio(ratio);
    store.fill(Qt::transparent);
    view.render(&store);
    for (int y = 0; y < store.height(); ++y) {
      for (int x = 0; x < store.width(); ++x) {
        const Colour game = striped.surface().At(x / ratio, y / ratio);
        ASSERT_EQ(Raw(store, x, y), game | 0xFF000000u) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace drovik::test
