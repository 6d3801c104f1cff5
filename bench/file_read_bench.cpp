// What reading a file allocates: a replay is read with a limit of 64 MB, but most are a few
// kilobytes and a player's folder may hold an empty one. The counter is the bytes the read asked
// of operator new, each time; the time beside it is incidental.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "platform/posix/posix_file_store.h"
#include "replay/replay_file.h"
#include "support/game_fixture.h"

namespace {

// Every byte operator new gave out in this process. Replacing the global operator new is the only
// way to see them, and that takes a global.
std::atomic<size_t> allocatedBytes{0};

}  // namespace

void* operator new(size_t size) {
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  if (void* at = std::malloc(size == 0 ? 1 : size)) return at;
  throw std::bad_alloc();
}
void operator delete(void* at) noexcept {
  std::free(at);
}
void operator delete(void* at, size_t) noexcept {
  std::free(at);
}

namespace drovik {
namespace {

// A file of `state.range(0)` bytes read with the replay's limit.
void BM_ReadReplaySizedFile(benchmark::State& state) {
  const test::TempDir dir;
  const std::string path = dir.path() + "/run.drovik-replay";
  std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(state.range(0)), 'r');
  PosixFileStore files(dir.path());
  size_t perRead = 0;
  for (auto _ : state) {
    const size_t before = allocatedBytes.load(std::memory_order_relaxed);
    const FileReadResult read = files.ReadFile(path, kMaxReplayBytes);
    perRead = allocatedBytes.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(read.bytes.data());
    if (read.status != FileReadResult::Status::Ok) state.SkipWithError("the file was not read");
  }
  state.counters["allocated_bytes"] = static_cast<double>(perRead);
  state.counters["file_bytes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ReadReplaySizedFile)
    ->Arg(0)
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace drovik
