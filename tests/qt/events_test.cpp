// How window-system events reach the game: only from the pump, in order, nested when the game
// pumps inside a handler, with the pointer held to the clip rectangle and hidden by the count.
#include <QAction>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>

#include "play/play.h"
#include "play/window_rules.h"
#include "qt/qt_fixture.h"

namespace drovik::test {
namespace {

class ShownWindowTest : public QtPlatformTest {
 protected:
  void SetUp() override {
    platform.ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&platform.window()));
    platform.PumpEvents();
    game.log.clear();
  }
  void Trigger(MenuCommand command) { platform.window().action(command).trigger(); }
  void MovePointer(QPointF at) {
    QWidget& field = platform.window().field();
    QMouseEvent move(QEvent::MouseMove, at, field.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&field, &move);
  }
  // Client pixel to screen pixel, the way the game's own geometry says.
  QPoint ClientOrigin() {
    const WindowGeometry g = platform.Geometry();
    return {g.clientLeft, g.clientTop};
  }
};

TEST_F(ShownWindowTest, EventsReachTheGameOnlyFromThePumpInTheOrderTheyCame) {
  Trigger(MenuCommand::Version);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  platform.window().close();
  EXPECT_TRUE(game.log.empty());
  platform.WaitForEvents(10000);  // returns at once: events are waiting
  EXPECT_TRUE(game.log.empty());
  platform.PumpEvents();
  EXPECT_EQ(game.log, (std::vector<std::string>{"Click(3)", "KeyDown(27,0)", "Close"}));
  EXPECT_TRUE(platform.window().isVisible());  // closing is the game's decision
}

// The play loop waits for its next step in ticks: with nothing to do, a wait must sleep until the
// tick count has gone on that far, neither returning at once (a busy loop) nor never.
TEST_F(ShownWindowTest, AWaitWithNothingToDoSleepsUntilItsTick) {
  for (const uint32_t timeout : {1u, 7u, 36u}) {
    const uint32_t start = platform.GetTickCount();
    int waits = 0;
    while (platform.GetTickCount() - start < timeout) {
      platform.WaitForEvents(timeout - (platform.GetTickCount() - start));
      ++waits;
    }
    EXPECT_LE(waits, 3) << "for " << timeout << " ticks";
  }
}

TEST_F(ShownWindowTest, ItemDisabledBeforeItsClickIsDispatchedSendsNothing) {
  Trigger(MenuCommand::Start);
  platform.SetMenuEnabled(MenuCommand::Start, false);
  Trigger(MenuCommand::Start);
  platform.PumpEvents();
  EXPECT_TRUE(game.log.empty());
}

TEST_F(ShownWindowTest, PumpInsideAHandlerRunsTheEventsQueuedBehindIt) {
  game.onClick = [&](MenuCommand item) {
    if (item != MenuCommand::Start) return;
    platform.PumpEvents();
    game.log.push_back("Start returns");
  };
  Trigger(MenuCommand::Start);
  Trigger(MenuCommand::Version);
  platform.PumpEvents();
  EXPECT_EQ(game.log, (std::vector<std::string>{"Click(0)", "Click(3)", "Start returns"}));
}

TEST_F(ShownWindowTest, EscapeIsKeyCode27WithTheShiftStateWhateverIsHeld) {
  const std::pair<Qt::KeyboardModifiers, std::string> cases[] = {
      {Qt::NoModifier, "KeyDown(27,0)"},
      {Qt::ShiftModifier, "KeyDown(27,1)"},
      {Qt::ControlModifier, "KeyDown(27,2)"},
      {Qt::ShiftModifier | Qt::ControlModifier, "KeyDown(27,3)"}};
  for (const auto& [modifiers, expected] : cases) {
    game.log.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape, modifiers);
    platform.PumpEvents();
    ASSERT_FALSE(game.log.empty());
    EXPECT_EQ(game.log.back(), expected);
  }
}

// During a run the pointer is held in the lane and hidden, so the bar is reached by keyboard.
TEST_F(ShownWindowTest, MenuBarIsReachableFromTheKeyboardAndGivesTheKeyboardBack) {
  struct Case {
    const char* name;
    std::vector<Qt::Key> keys;
    std::vector<std::string> reaching;  // clicks and Escapes that reach the game
  };
  const Case cases[] = {
      {"F10, Right, Return", {Qt::Key_F10, Qt::Key_Right, Qt::Key_Return}, {"Click(1)"}},
      {"Alt, Right, Right, Return",
       {Qt::Key_Alt, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return},
       {"Click(2)"}},
      {"F10, Escape, Escape", {Qt::Key_F10, Qt::Key_Escape, Qt::Key_Escape}, {"KeyDown(27,0)"}},
      {"Alt, Escape, Escape", {Qt::Key_Alt, Qt::Key_Escape, Qt::Key_Escape}, {"KeyDown(27,0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.log.clear();
    for (Qt::Key key : c.keys) {
      QTest::keyClick(QApplication::focusWidget(), key,
                      key == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier);
      if (key == c.keys.front()) {
        EXPECT_EQ(platform.window().menuBar()->activeAction(),
                  &platform.window().action(MenuCommand::Start));
      }
    }
    platform.PumpEvents();
    std::vector<std::string> reaching;
    std::copy_if(game.log.begin(), game.log.end(), std::back_inserter(reaching),
                 [](const std::string& e) { return e[0] == 'C' || e == "KeyDown(27,0)"; });
    EXPECT_EQ(reaching, c.reaching);
    EXPECT_EQ(QApplication::focusWidget(), &platform.window().field());
  }
}

// The bar looks the same however it was reached: the first item highlighted.
TEST_F(ShownWindowTest, AltHighlightsTheFirstItemOfTheBarAsF10Does) {
  QMenuBar& bar = *platform.window().menuBar();
  const QImage atRest = bar.grab().toImage();
  const auto reachedBy = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    const QImage shown = bar.grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    platform.PumpEvents();
    return shown;
  };
  const QImage byF10 = reachedBy(Qt::Key_F10, Qt::NoModifier);
  const QImage byAlt = reachedBy(Qt::Key_Alt, Qt::AltModifier);
  EXPECT_NE(byF10, atRest);
  EXPECT_EQ(byAlt, byF10);
  EXPECT_EQ(bar.grab().toImage(), atRest);
}

TEST_F(ShownWindowTest, PointerPositionsStayInTheClipRectangleUntilItCoversTheScreen) {
  const WindowGeometry g = platform.Geometry();
  const Rect32 lane = LaneFor(g, 450, 300);
  const QPoint origin = ClientOrigin();
  const float laneY = static_cast<float>(lane.top - origin.y());
  const float leftX = static_cast<float>(lane.left - origin.x());
  const float rightX = static_cast<float>(lane.right - origin.x());
  platform.ClipCursor(lane);
  const std::pair<QPointF, RecordedMove> cases[] = {
      {{0, 0}, {leftX, laneY}},
      {{449, 299}, {rightX, laneY}},
      // Between two device pixels: the field pixel whose block the pointer is over.
      {{200.7, 10}, {200, laneY}},
  };
  for (const auto& [at, expected] : cases) {
    MovePointer(at);
    platform.PumpEvents();
    ASSERT_FALSE(game.moves.empty());
    EXPECT_EQ(game.moves.back().x, expected.x);
    EXPECT_EQ(game.moves.back().y, expected.y);
  }
  platform.ClipCursor({0, 0, g.screenWidth / 15, g.screenHeight / 15});
  MovePointer({0, 0});
  platform.PumpEvents();
  EXPECT_EQ(game.moves.back().x, 0);
  EXPECT_EQ(game.moves.back().y, 0);
}

TEST_F(ShownWindowTest, PointerIsHiddenOverTheWindowExactlyWhileTheCountIsBelowZero) {
  const std::pair<bool, int32_t> steps[] = {{false, -1}, {false, -2}, {true, -1}, {true, 0},
                                            {true, 1},   {false, 0},  {false, -1}};
  for (const auto& [show, count] : steps) {
    EXPECT_EQ(platform.ShowCursor(show), count);
    EXPECT_EQ(platform.window().cursor().shape() == Qt::BlankCursor, count < 0) << count;
  }
}

TEST_F(ShownWindowTest, EndNowGivesThePointerBackAndUnwindsWithTheExitCode) {
  platform.ClipCursor(LaneFor(platform.Geometry(), 450, 300));
  platform.ShowCursor(false);
  try {
    platform.EndNow(3);
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 3);
  }
  EXPECT_NE(platform.window().cursor().shape(), Qt::BlankCursor);
  MovePointer({0, 0});
  platform.PumpEvents();
  ASSERT_FALSE(game.moves.empty());
  EXPECT_EQ(game.moves.back().y, 0);
}

}  // namespace
}  // namespace drovik::test
