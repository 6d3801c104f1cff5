#include "platform/qt/deadline_wake.h"

#include <QSocketNotifier>

#if defined(__linux__)
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace drovik::qt {

#if defined(__linux__)

DeadlineWake::DeadlineWake() {
  // steady_clock is CLOCK_MONOTONIC here, the clock the game's ticks are read from.
  fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Fired(); });
}

DeadlineWake::~DeadlineWake() {
  notifier_.reset();
  if (fd_ >= 0) close(fd_);
}

void DeadlineWake::Arm(std::chrono::steady_clock::time_point due) {
  using std::chrono::duration_cast;
  using std::chrono::nanoseconds;
  const int64_t ns = duration_cast<nanoseconds>(due.time_since_epoch()).count();
  itimerspec when{};
  // Zero would disarm it: a moment at the clock's very origin is already past anyway.
  when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  when.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  armed_ = timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

void DeadlineWake::Disarm() {
  if (!armed_) return;
  const itimerspec never{};
  timerfd_settime(fd_, 0, &never, nullptr);
  Fired();  // an expiry just before disarming, not yet read, would end the next wait at once
}

void DeadlineWake::Fired() {
  // One read takes every expiry; a timer that has not expired leaves nothing to read.
  uint64_t expiries = 0;
  [[maybe_unused]] const ssize_t got = read(fd_, &expiries, sizeof expiries);
  armed_ = false;
}

#else

DeadlineWake::DeadlineWake() = default;
DeadlineWake::~DeadlineWake() = default;
void DeadlineWake::Arm(std::chrono::steady_clock::time_point) {}
void DeadlineWake::Disarm() {}
void DeadlineWake::Fired() {}

#endif

}  // namespace drovik::qt
