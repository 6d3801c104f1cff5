// The floor for step spacing: how late this machine wakes a program that sleeps to a moment every
// 36 ms and does a step's worth of work in between, with no toolkit and no window. The game's
// steps cannot be spaced more evenly than this; bench/real_window prints it after the game's run.
// Usage: drovik_wake_floor [seconds]     (default: 20 s)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  const auto step = std::chrono::milliseconds(36);
  const size_t steps = static_cast<size_t>(seconds * 1000 / 36);
  std::vector<Clock::time_point> woke;
  woke.reserve(steps);
  auto due = Clock::now() + step;
  volatile double work = 0;
  for (size_t i = 0; i < steps; ++i, due += step) {
    std::this_thread::sleep_until(due);
    woke.push_back(Clock::now());
    for (int k = 0; k < 100000; ++k) work = work + k;  // about a play step's CPU
  }
  std::vector<double> spacing;
  for (size_t i = 1; i < woke.size(); ++i)
    spacing.push_back(std::chrono::duration<double, std::milli>(woke[i] - woke[i - 1]).count());
  if (spacing.empty()) return 1;
  std::sort(spacing.begin(), spacing.end());
  const auto at = [&](double p) {
    return spacing[static_cast<size_t>(p * (spacing.size() - 1) + 0.5)];
  };
  std::printf("a bare sleeper's     median %.2f ms, p99 %.2f ms, max %.2f ms\n", at(0.5), at(0.99),
              at(1.0));
  return 0;
}
