// Wakes Qt's event loop at a moment of the steady clock to within the kernel's timer slack.
// Qt's own timers count whole milliseconds from when they are started, so a wait for the next
// tick of the step clock ends anywhere in the millisecond after it; a step begun that late makes
// the spacing between steps vary by as much. A timerfd set to the moment itself does not.
#pragma once

#include <QObject>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace drovik::qt {

class DeadlineWake {
 public:
  DeadlineWake();
  ~DeadlineWake();
  DeadlineWake(const DeadlineWake&) = delete;
  DeadlineWake& operator=(const DeadlineWake&) = delete;

  // False where the system has no such timer; the caller then uses a Qt timer.
  bool available() const { return fd_ >= 0; }
  // The event loop is woken at `due` (once); a later call moves the moment.
  void Arm(std::chrono::steady_clock::time_point due);
  void Disarm();

 private:
  void Fired();

  int fd_ = -1;
  bool armed_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace drovik::qt
