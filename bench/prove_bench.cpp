// What proving a replay costs: runs of about 10 s, 1 minute and 8 minutes of play, each played once
// by the lane bot on the virtual clock and kept by the game as a replay, then decoded and played
// again on the replay platform as drovik-scores' replay command does, once an iteration.
//
//   drovik_bench_prove [Google Benchmark flags]
//
// Reports each proof's CPU time, proofs a second (one core) and the seconds of play proved.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bot_player.h"
#include "bench/virtual_time_platform.h"
#include "game/recorded_game.h"
#include "game/replay_run.h"
#include "replay/replay_file.h"

namespace drovik::bench {
namespace {

// A bot's run on the virtual clock, ended by Escape once `limitUs` of play have passed if no hit
// ended it first; the replay the game kept, or empty.
std::string PlayBotRun(uint32_t seed, uint64_t limitUs) {
  const VirtualTiming timing;
  VirtualTimePlatform platform(seed, timing);
  platform.seed = seed;
  platform.inputAnswers = {"Bot"};
  RecordedGame recorded(platform.platform());
  BotPlayer player(platform, recorded, timing, seed);
  player.PlayRun(limitUs);
  return player.KeptReplay();
}

void BM_ProveRun(benchmark::State& state, const std::string& bytes) {
  const DecodedReplay decoded = DecodeReplay(bytes);
  if (!decoded.replay) {
    state.SkipWithError("the bot's run kept no readable replay");
    return;
  }
  const std::vector<uint32_t>& ticks = decoded.replay->input.ticks;
  const double playSeconds = ticks.size() >= 2 ? (ticks.back() - ticks.front()) / 1000.0 : 0;
  bool proved = true;
  for (auto _ : state) {
    const DecodedReplay again = DecodeReplay(bytes);
    ReplayPlatform player(again.replay->input);
    proved = proved && PlayRecordedRun(*again.replay, player).Proves(*again.replay);
  }
  if (!proved) state.SkipWithError("the replay did not prove its score");
  state.counters["play_s"] = playSeconds;
  state.counters["score"] = decoded.replay->finalScore;
  state.counters["proofs/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace
}  // namespace drovik::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Seconds of play before the bot presses Escape; the longest run ends by a hit at 7.8 minutes,
  // where the obstacles grow too wide for the bot. Seed 2: the first whose bot lasts that long
  // (seed 1's is hit at 6.2 minutes).
  for (const int seconds : {10, 60, 480}) {
    const std::string replay =
        drovik::bench::PlayBotRun(2, static_cast<uint64_t>(seconds) * 1'000'000);
    benchmark::RegisterBenchmark(("BM_ProveRun/" + std::to_string(seconds) + "s").c_str(),
                                 drovik::bench::BM_ProveRun, replay)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
