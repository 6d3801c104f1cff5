// A run in the real window at the fastest speed, measured from inside: when each play step
// begins and how much CPU the game used. The pointer stays in the bottom rows, which never
// scroll, so nothing ends the run before the measurement does.
#include <sys/resource.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/game.h"
#include "platform/qt/qt_platform.h"
#include "support/game_access.h"

namespace {

using Wall = std::chrono::steady_clock;

// User and system time of the whole process, all its threads included. Seconds and microseconds
// are summed apart: 1 s 250000 us of user and 0 s 750000 us of system time give 2.0.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Two tick readings in a row, with no wait or pump between them, are a step's test and its start.
class MeasuredPlatform : public drovik::qt::QtPlatform {
 public:
  // Watch must be called before the first pump, since PumpEvents reads the run through run_
  // without a check.
  explicit MeasuredPlatform(double seconds) : seconds_(seconds) {}
  void Watch(drovik::RunState& run) { run_ = &run; }

  // The first reading after a wait or pump only sets the flag; a reading that directly follows
  // another one, during play, is stored as a step's beginning.
  uint32_t GetTickCount() override {
    if (lastWasTick_ && run_->playing) steps.push_back(Wall::now());
    lastWasTick_ = true;
    return QtPlatform::GetTickCount();
  }
  void WaitForEvents(uint32_t timeoutMs) override {
    lastWasTick_ = false;
    QtPlatform::WaitForEvents(timeoutMs);
  }
  void PumpEvents() override {
    lastWasTick_ = false;
    if (run_->playing) {
      if (!started_) {
        started_ = true;
        start = Wall::now();
        cpuAtStart = CpuSeconds();
      }
      // Set again at every pump, so whatever the game did to the speed or the mark since the last
      // one doesn't last. The rate is one more than the passes: 21 passes need 22.
      run_->scrollRate = static_cast<int16_t>(passes_ + 1);
      run_->markX = 225;
      run_->markY = 295;
      if (Wall::now() - start > std::chrono::duration<double>(seconds_)) {
        // Both totals are stored before EndNow, because main leaves the game through ProgramEnd
        // and prints them afterwards.
        cpuUsed = CpuSeconds() - cpuAtStart;
        wall = std::chrono::duration<double>(Wall::now() - start).count();
        EndNow(0);
      }
    }
    QtPlatform::PumpEvents();
  }
  void SetPasses(int passes) { passes_ = passes; }

  std::vector<Wall::time_point> steps;
  Wall::time_point start;
  double cpuAtStart = 0, cpuUsed = 0, wall = 0;

 private:
  drovik::RunState* run_ = nullptr;
  double seconds_;
  int passes_ = 21;
  bool lastWasTick_ = false;
  bool started_ = false;
};

// Picks the nearest rank from a sorted copy. With 5 values, p 0.5 gives 0.5 * 4 + 0.5 = 2.5, index
// 2, and p 1.0 gives index 4, the largest. The values must not be empty, or size() - 1 wraps
// around.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * (values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  const int passes = argc > 2 ? std::atoi(argv[2]) : 21;
  drovik::qt::QtPlatform::PrepareApplication();
  QApplication app(argc, argv);
  MeasuredPlatform platform(seconds);
  platform.SetPasses(passes);
  drovik::Game game(platform.platform());
  platform.Watch(drovik::test::GameAccess::run(game));
  platform.Attach(&game);
  try {
    game.Load();
    game.Paint();
    game.Click(drovik::MenuCommand::Start);
  } catch (const drovik::ProgramEnd&) {
    platform.ReleasePointer();
  }
  std::vector<double> spacing;
  // Gaps between neighbouring steps: n steps give n - 1 of them, so a single step leaves the list
  // empty and the check below stops before Percentile.
  for (size_t i = 1; i < platform.steps.size(); ++i)
    spacing.push_back(
        std::chrono::duration<double, std::milli>(platform.steps[i] - platform.steps[i - 1])
            .count());
  if (spacing.empty()) {
    std::fputs("no play steps were measured\n", stderr);
    return 1;
  }
  std::printf("passes per step      %d\n", passes);
  std::printf("run length           %.1f s, %zu steps\n", platform.wall, platform.steps.size());
  // Relative to one core: 1.5 s of CPU over a 20 s run prints 7.50%.
  std::printf("CPU used by the game %.2f%% of one core\n", 100 * platform.cpuUsed / platform.wall);
  std::printf("step spacing         median %.2f ms, p99 %.2f ms, max %.2f ms\n",
              Percentile(spacing, 0.5), Percentile(spacing, 0.99), Percentile(spacing, 1.0));
  return 0;
}
