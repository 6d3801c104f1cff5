// The Qt tests share one QApplication, made the way the game makes it, with the data folder in a
// temporary directory so that no test sees a real score file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // ctest sets it; listing the tests at build time runs this program without ctest's settings.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dataHome;
  qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
  drovik::qt::QtPlatform::PrepareApplication();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
