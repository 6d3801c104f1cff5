// Copying a result on Qt: Ctrl+C reaches the game as Windows' C with Ctrl held, and the text the
// game copies is what the system's clipboard then gives any other program.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "qt/qt_fixture.h"

namespace drovik::test {
namespace {

TEST_F(QtPlatformTest, CtrlCIsKeyC67WithCtrlAndCopiedTextComesBackFromTheClipboard) {
  platform.ShowWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&platform.window()));
  platform.PumpEvents();
  game.log.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
  platform.PumpEvents();
  // Ctrl goes down first, as on Windows.
  EXPECT_EQ(game.log, (std::vector<std::string>{"KeyDown(17,2)", "KeyDown(67,2)"}));

  QGuiApplication::clipboard()->setText(QStringLiteral("older"));
  const std::string result = "Score  1234   ( Best  5678 )\nPassword :  1234#RZZR \u65e5";
  platform.CopyText(result);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), result);
}

}  // namespace
}  // namespace drovik::test
