// A real Qt platform per test, with a game stand-in that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/qt_platform.h"

namespace drovik::test {

struct RecordedMove {
  float x, y;
};

class Recorder : public WindowEvents {
 public:
  std::vector<std::string> log;
  std::vector<RecordedMove> moves;
  std::function<void(MenuCommand)> onClick;

  void Paint() override { log.push_back("Paint"); }
  void MouseMove(int16_t, int16_t, float x, float y) override { moves.push_back({x, y}); }
  void KeyDown(int16_t keyCode, int16_t shift) override {
    log.push_back("KeyDown(" + std::to_string(keyCode) + "," + std::to_string(shift) + ")");
  }
  void Click(MenuCommand command) override {
    log.push_back("Click(" + std::to_string(static_cast<int>(command)) + ")");
    if (onClick) onClick(command);
  }
  void Close() override { log.push_back("Close"); }
};

class QtPlatformTest : public ::testing::Test {
 protected:
  QtPlatformTest() { platform.Attach(&game); }

  // Runs `act` on the modal dialog as soon as one is open; the caller then opens it.
  static void WhenModal(std::function<void(QWidget&)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      act(*modal);
    });
    poll->start();
  }

  qt::QtPlatform platform;
  Recorder game;
};

}  // namespace drovik::test
