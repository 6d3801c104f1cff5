// The score file: saving and loading a full table, and the digit passes over long lines.
#include <benchmark/benchmark.h>

#include <string>

#include "storage/score_file.h"

namespace drovik {
namespace {

constexpr size_t kTenMegabytes = 10u << 20;

HighScoreTable FullTable() {
  HighScoreTable table;
  const char* names[] = {"", "山田 太郎", "Player 2", "Unknown", "abc123", "Drovik fan"};
  for (int i = 1; i <= HighScoreTable::kSize; ++i) {
    table.at(i).score = 10000 - 1234 * i;
    table.at(i).stamp = "2026/12/1" + std::to_string(i) + " 15:04:05";
    table.at(i).name = names[i];
  }
  return table;
}

std::string Repeat(std::string_view piece, size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

void BM_SaveFullTable(benchmark::State& state) {
  const HighScoreTable table = FullTable();
  for (auto _ : state) benchmark::DoNotOptimize(ScoreFileBytes(table));
}
BENCHMARK(BM_SaveFullTable);

void BM_LoadFullTable(benchmark::State& state) {
  const std::string bytes = ScoreFileBytes(FullTable());
  for (auto _ : state) {
    HighScoreTable table;
    benchmark::DoNotOptimize(ParseScoreFile(bytes, table));
  }
}
BENCHMARK(BM_LoadFullTable);

// The most an altered file can make a load do: the longest file read, all of it pairs.
void BM_LoadLargestHostileFile(benchmark::State& state) {
  const std::string bytes = Repeat(ScrambleDigits("7"), kMaxScoreFileBytes);
  for (auto _ : state) {
    HighScoreTable table;
    benchmark::DoNotOptimize(ParseScoreFile(bytes, table));
  }
}
BENCHMARK(BM_LoadLargestHostileFile)->Unit(benchmark::kMillisecond);

// 10 MB of stored text shaped to make the passes work hardest.
void UnscrambleLine(benchmark::State& state, std::string_view piece) {
  const std::string line = Repeat(piece, kTenMegabytes);
  for (auto _ : state) benchmark::DoNotOptimize(UnscrambleDigits(line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
// One pair over and over: one replacement a pass, five million passes.
BENCHMARK_CAPTURE(UnscrambleLine, one_pair_repeated, ScrambleDigits("7"))
    ->Unit(benchmark::kMillisecond);
// Two overlapping pairs (those of 1 and 4) over and over: every replacement spoils another.
BENCHMARK_CAPTURE(UnscrambleLine, overlapping_pairs, std::string("\x11\x0b\x1b"))
    ->Unit(benchmark::kMillisecond);
// A saved table's line, repeated: every digit in play, as in a real file.
BENCHMARK_CAPTURE(UnscrambleLine, saved_lines, ScoreFileBytes(FullTable()))
    ->Unit(benchmark::kMillisecond);

void BM_ScrambleLongLine(benchmark::State& state) {
  const std::string plain = Repeat(
      " 8766\x02"
      "2026/12/16 15:04:05\x02"
      "Player 2\x02",
      kTenMegabytes);
  for (auto _ : state) benchmark::DoNotOptimize(ScrambleDigits(plain));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_ScrambleLongLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drovik
