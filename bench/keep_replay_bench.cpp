// Keeping a run's replay as the run ends, with few and with very many replays in the folder: the
// listing is read once and a bounded number of old replays removed, none of them read, so the
// cost must not follow the folder's size beyond the listing itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "game/replay_keeper.h"
#include "replay/replay_folder.h"
#include "support/fake_platform.h"

namespace drovik {
namespace {

// A run of about a minute: what a replay of one holds, roughly.
ReplayFile AMinuteLongRun() {
  ReplayFile replay;
  replay.finalScore = 1234;
  replay.scoreCode = "code";
  for (uint32_t i = 0; i < 3000; ++i) replay.input.ticks.push_back(1000 + 20 * i + i % 3);
  replay.input.geometries = {WindowGeometry{}};
  return replay;
}

void BM_KeepReplay(benchmark::State& state) {
  test::FakePlatform store;
  const auto count = static_cast<uint64_t>(state.range(0));
  const std::string folder = "/data/replays/";
  for (uint64_t n = 1; n <= count; ++n) store.files[folder + ReplayName(n)] = "an old replay";
  HighScoreTable table;
  table.Insert({5000, "2026/12/16 15:00:00", "Best"});
  const HighScoreEntry ours{4000, "2026/12/17 09:00:00", "Me"};
  table.Insert(ours);
  // The list names the table's runs: the oldest replay is the best run's.
  store.files[folder + kTableReplaysName] = TableReplaysText({{table.at(1), ReplayName(1)}});
  const std::string list = store.files.at(folder + kTableReplaysName);
  const ReplayFile replay = AMinuteLongRun();
  for (auto _ : state) {
    benchmark::DoNotOptimize(KeepReplay(store, replay, table, ours));
    // Every run ends on the same folder: the few removed come back and the new one goes.
    state.PauseTiming();
    store.files.erase(folder + ReplayName(count + 1));
    for (uint64_t n = 1; n <= std::min<uint64_t>(count, 2 * kRemovalsPerRun); ++n)
      store.files.emplace(folder + ReplayName(n), "an old replay");
    store.files[folder + kTableReplaysName] = list;
    store.log.clear();
    state.ResumeTiming();
  }
  state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_KeepReplay)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor under it: the store's listing of the same folder, which a run end reads once.
void BM_ListReplayFolder(benchmark::State& state) {
  test::FakePlatform store;
  const auto count = static_cast<uint64_t>(state.range(0));
  for (uint64_t n = 1; n <= count; ++n) store.files["/data/replays/" + ReplayName(n)] = "old";
  for (auto _ : state) benchmark::DoNotOptimize(store.ListFolder("/data/replays"));
  state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_ListReplayFolder)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace drovik
