// The window as the player meets it: caption, menu bar, client size, where it stands, and the
// title block presented after the first paint.
#include <QAction>
#include <QMenuBar>
#include <QTest>

#include <utility>

#include "game/game.h"
#include "play/play.h"
#include "play/window_rules.h"
#include "qt/qt_fixture.h"

namespace drovik::test {
namespace {

TEST_F(QtPlatformTest, WindowHasItsCaptionAFixedClientAndFourPlainItemsOnTheBar) {
  qt::GameWindow& window = platform.window();
  EXPECT_EQ(window.windowTitle().toStdString(), "Drovik");
  std::vector<std::string> captions;
  for (QAction* item : window.menuBar()->actions()) {
    captions.push_back(item->text().toStdString());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->menu(), nullptr);
    EXPECT_TRUE(item->shortcut().isEmpty());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Start", "Score", "Exit", "Ver."}));

  EXPECT_EQ(window.field().size(), QSize(450, 300));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  const WindowGeometry g = platform.Geometry();
  EXPECT_EQ(g.clientWidth, 450);
  EXPECT_EQ(g.clientHeight, 300);
  EXPECT_FALSE(TooNarrowToPlay(g));
}

// The pointer's grab is taken back when the window can be seen again, so each change of state
// must be reported once, and a repaint of a window already on the screen is no change.
TEST_F(QtPlatformTest, WindowReportsEachTimeItComesOnAndGoesOffTheScreen) {
  qt::GameWindow& window = platform.window();
  std::vector<bool> reported;
  window.OnExposure([&](bool exposed) { reported.push_back(exposed); });
  const auto settle = [&](bool exposed) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.exposed() == exposed; }));
    QCoreApplication::processEvents();
  };
  window.show();
  settle(true);
  window.update();
  window.field().repaint();
  settle(true);
  window.hide();
  settle(false);
  window.show();
  settle(true);
  EXPECT_EQ(reported, (std::vector<bool>{true, false, true}));
}

// The window is placed by its client area, and the lane worked out from where it stands must land
// on the playfield: the menu bar above the client is measured, not assumed.
TEST_F(QtPlatformTest, MovedWindowPutsItsClientAreaWhereItWasAskedAndTheLaneOnIt) {
  platform.ShowWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&platform.window()));
  for (const auto& [left, top] : {std::pair{203, 200}, {3, 40}, {284, 150}}) {
    SCOPED_TRACE(std::to_string(left) + "," + std::to_string(top));
    platform.MoveWindow(left, top);
    const WindowGeometry g = platform.Geometry();
    const QPoint client = platform.window().field().mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(client, QPoint(left, top));
    EXPECT_EQ(g.clientLeft, left);
    EXPECT_EQ(g.clientTop, top);
    ASSERT_TRUE(g.aboveClient);
    EXPECT_GT(*g.aboveClient, 0);  // at least the menu bar
    const Rect32 lane = LaneFor(g, 450, 300);
    EXPECT_GE(lane.top - client.y(), 0);
    EXPECT_LT(lane.top - client.y(), 300);
  }
}

class TitleBlock : public ::testing::Test {
 protected:
  qt::QtPlatform platform;
  Game game{platform.platform()};
};

TEST_F(TitleBlock, FirstPaintShowsTitleOnSecondAndThirdLinesInWholeSharpPixels) {
  platform.Attach(&game);
  game.Load();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    platform.PumpEvents();
    return game.titleShown();
  }));
  const Surface& field = platform.VisibleSurface();
  const int32_t line = platform.LineHeight();
  const auto whiteIn = [&](int32_t top, int32_t bottom) {
    int count = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = 0; x < field.width; ++x) count += field.At(x, y) == 0xFFFFFF;
    return count;
  };
  EXPECT_EQ(whiteIn(0, line), 0);
  EXPECT_GT(whiteIn(line, 2 * line), 0);
  EXPECT_GT(whiteIn(2 * line, 3 * line), 0);

  // What the window shows: every playfield pixel as a whole block of device pixels.
  const QImage shown = platform.window().field().grab().toImage();
  const int ratio = shown.width() / field.width;
  ASSERT_GE(ratio, 1);
  ASSERT_EQ(shown.size(), QSize(field.width * ratio, field.height * ratio));
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      wrong += (shown.pixel(x, y) & 0xFFFFFF) != field.At(x / ratio, y / ratio);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace drovik::test
