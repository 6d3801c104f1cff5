// The cost of one play step, headless: scroll passes, mark, obstacles and score, at the slowest
// and the fastest speed of the difficulty table; and the same step while the run is recorded.
#include <benchmark/benchmark.h>

#include "game/game.h"
#include "game/recorded_game.h"
#include "support/fake_platform.h"
#include "support/game_access.h"

namespace drovik {
namespace {

// The fake without its call log, so that only the game's own work is measured.
class QuietPlatform : public test::FakePlatform {
 public:
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override {
    SoftwareBitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
  }
};

void BM_PlayStep(benchmark::State& state) {
  QuietPlatform platform;
  Game game(platform.platform());
  RunState& run = test::GameAccess::run(game);
  platform.Attach(&game);
  game.Load();
  test::GameAccess::canvas(game).SetPersistent(false);
  run.scrollRate = static_cast<int16_t>(state.range(0) + 1);
  run.obstacleRadius = 10;
  run.markX = 225;
  run.markY = 220;
  for (auto _ : state) {
    run.score = 1;  // keeps the progress print out of the measurement
    test::GameAccess::play(game).PlayStep();
  }
  state.counters["passes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PlayStep)->Arg(6)->Arg(11)->Arg(16)->Arg(21)->Unit(benchmark::kMicrosecond);

// The game on the recording layer, recording: every platform call passes through it and each
// tick reading is kept.
void BM_PlayStepRecorded(benchmark::State& state) {
  QuietPlatform platform;
  RecordedGame recorded(platform.platform());
  Game& game = recorded.game();
  RunState& run = test::GameAccess::run(game);
  game.Load();
  test::GameAccess::canvas(game).SetPersistent(false);
  run.scrollRate = static_cast<int16_t>(state.range(0) + 1);
  run.obstacleRadius = 10;
  run.markX = 225;
  run.markY = 220;
  recorded.recorder().BeginRun({});
  for (auto _ : state) {
    run.score = 1;
    test::GameAccess::play(game).PlayStep();
  }
  state.counters["passes"] = static_cast<double>(state.range(0));
  state.counters["ticks"] = static_cast<double>(recorded.recorder().current().input.ticks.size());
}
BENCHMARK(BM_PlayStepRecorded)->Arg(6)->Arg(11)->Arg(16)->Arg(21)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace drovik
