// How big the replay of a long run gets. A bot plays whole runs of the game on the test platform
// under a virtual clock (ten minutes of play take seconds), the game's own recording layer
// records each run and keeps its replay as the game does, and drovik-scores' replay command
// proves it. Prints each run's play time, its replay's size and bytes a minute, how the size grew
// as the difficulty rose, and the proof's CPU time.
//
//   drovik_bench_replay_size [RUNS [MINUTES [MOUSE_HZ_LOW MOUSE_HZ_HIGH]]]
//
// By default 3 runs, each ended after 10 minutes of play if no hit ends it first, with a mouse
// reporting 60 to 100 times a second (each gap between reports drawn evenly between the two).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/lane_bot.h"
#include "bench/virtual_time_platform.h"
#include "game/recorded_game.h"
#include "replay/replay_file.h"
#include "tools/scores/replay_command.h"

#ifdef DROVIK_BENCH_QT_TEXT
#include <QApplication>

#include "platform/qt/qt_platform.h"
#endif

namespace drovik::bench {
namespace {

// A fast hand: up to 24 pixels a report.
constexpr int32_t kMaxMovePx = 24;
// Play steps begin 36 ms apart: the first tick more than 35 ms after the last step's.
constexpr uint32_t kStepSpacingUs = 36'000;
constexpr uint64_t kCheckpointUs = 30'000'000;

// The recording so far, every 30 s of play.
struct Checkpoint {
  double seconds = 0;
  int32_t score = 0;
  int32_t passes = 0;
  int32_t radius = 0;
  size_t bytes = 0;  // the recording so far, encoded as a replay file
};

struct PlayedRun {
  std::string replay;  // the file the game kept; empty when it kept none
  std::string problem;
  double playSeconds = 0;
  size_t tickReadings = 0;
  size_t events = 0;
  // What each kind of input costs in the file: its size less the size coded without it.
  size_t tickBytes = 0;
  size_t eventBytes = 0;
  size_t textBytes = 0;
  int32_t score = 0;
  bool endedByHit = false;
  std::vector<Checkpoint> checkpoints;
};

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

PlayedRun PlayOneRun(uint32_t seed, uint64_t limitUs, const VirtualTiming& timing, Window* font) {
  VirtualTimePlatform platform(seed, timing);
  platform.seed = seed;
  platform.inputAnswers = {"Bot"};
  platform.TakeTextFrom(font);
  RecordedGame recorded(platform.platform());
  Game& game = recorded.game();

  // The reports that surely come between two steps, at the mouse's slowest.
  LaneBot bot(kMaxMovePx, static_cast<int32_t>(std::max(1u, kStepSpacingUs / timing.maxMoveGapUs)),
              seed);
  std::optional<int32_t> pointerX;
  platform.SetMover([&]() -> std::optional<float> {
    const LaneSpan lane{platform.LaneLeft(), platform.LaneRight(), platform.LaneRow()};
    if (!pointerX) pointerX = (lane.left + lane.right) / 2;
    // The bot sees how fast the field scrolls, as a player does.
    const int32_t next =
        bot.NextX(platform.VisibleSurface(), lane, *pointerX, game.run().scrollRate - 1);
    if (next == *pointerX) return std::nullopt;
    pointerX = next;
    return static_cast<float>(next);
  });

  PlayedRun played;
  uint64_t nextCheckpointUs = kCheckpointUs;
  bool escaped = false;
  platform.onPump = [&](test::FakePlatform&, int) {
    if (!recorded.recorder().recording() || !game.run().playing) return;
    if (platform.nowUs() >= nextCheckpointUs) {
      const RunState& run = game.run();
      played.checkpoints.push_back({nextCheckpointUs / 1e6, run.score, run.scrollRate - 1,
                                    run.obstacleRadius,
                                    EncodeReplay(recorded.recorder().current()).size()});
      nextCheckpointUs += kCheckpointUs;
    }
    // The time is up: Escape ends the run through its game over, and the program after it.
    if (!escaped && platform.nowUs() >= limitUs) {
      escaped = true;
      platform.Post(KeyPressed{kEscapeKey, 0});
    }
  };

  game.Load();
  platform.Post(Painted{});
  platform.PumpEvents();
  platform.Post(MenuChosen{MenuCommand::Start});
  try {
    platform.PumpEvents();
  } catch (const ProgramEnd&) {
  }
  played.problem = recorded.replayProblem();
  played.score = game.run().score;
  played.endedByHit = !escaped;
  // The folder also holds the list of the table's replays.
  for (const auto& [path, bytes] : platform.files)
    if (path.starts_with("/data/replays/") && path.ends_with(kReplayExtension))
      played.replay = bytes;
  if (const DecodedReplay decoded = DecodeReplay(played.replay); decoded.replay) {
    const std::vector<uint32_t>& ticks = decoded.replay->input.ticks;
    if (ticks.size() >= 2) played.playSeconds = (ticks.back() - ticks.front()) / 1000.0;
    played.tickReadings = ticks.size();
    played.events = decoded.replay->input.events.size();
    const auto without = [&](auto leaveOut) {
      ReplayFile less = *decoded.replay;
      leaveOut(less.input);
      return played.replay.size() - EncodeReplay(less).size();
    };
    played.tickBytes = without([](ReplayInput& input) { input.ticks.clear(); });
    played.eventBytes = without([](ReplayInput& input) { input.events.clear(); });
    played.textBytes = without([](ReplayInput& input) { input.texts.clear(); });
  }
  return played;
}

// Bytes a minute over the checkpoints at the run's last and fastest difficulty.
std::optional<double> LateBytesPerMinute(const std::vector<Checkpoint>& points) {
  if (points.size() < 2) return std::nullopt;
  size_t first = points.size() - 1;
  while (first > 0 && points[first - 1].passes == points.back().passes &&
         points[first - 1].radius == points.back().radius)
    --first;
  if (first == points.size() - 1) first = points.size() - 2;
  const double minutes = (points.back().seconds - points[first].seconds) / 60;
  return static_cast<double>(points.back().bytes - points[first].bytes) / minutes;
}

int Run(int runs, double limitMinutes, const VirtualTiming& timing, Window* font) {
  const auto limitUs = static_cast<uint64_t>(limitMinutes * 60e6);
  std::printf(
      "text drawn by %s; the mouse reports every %.1f to %.1f ms; runs end by a hit or after "
      "%.1f minutes of play\n",
      font != nullptr ? "the Qt backend's font (offscreen)" : "the test platform's boxes",
      timing.minMoveGapUs / 1000.0, timing.maxMoveGapUs / 1000.0, limitMinutes);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("drovik-bench-" + std::to_string(::getpid()) + ".drovik-replay");
  int failures = 0;
  for (int i = 1; i <= runs; ++i) {
    const uint32_t seed = static_cast<uint32_t>(i);
    const double cpuBefore = CpuSeconds();
    const PlayedRun played = PlayOneRun(seed, limitUs, timing, font);
    const double playCpu = CpuSeconds() - cpuBefore;
    std::printf("\nrun %d (seed %u): %.1f s of play, score %d, ended by %s; played in %.2f s CPU\n",
                i, seed, played.playSeconds, played.score,
                played.endedByHit ? "a hit" : "the time limit", playCpu);
    if (played.replay.empty()) {
      std::printf("  no replay kept: %s\n", played.problem.c_str());
      ++failures;
      continue;
    }
    std::printf(
        "  replay: %zu bytes, %.0f bytes a minute of play; %.0f tick readings and %.0f "
        "events a second\n",
        played.replay.size(), played.replay.size() / (played.playSeconds / 60),
        played.tickReadings / played.playSeconds, played.events / played.playSeconds);
    std::printf("  of which tick readings %zu B, events %zu B, text pixels %zu B\n",
                played.tickBytes, played.eventBytes, played.textBytes);
    std::printf("  %8s %6s %6s %6s %10s %16s\n", "play", "score", "passes", "radius", "bytes",
                "B/min since last");
    for (size_t k = 0; k < played.checkpoints.size(); ++k) {
      const Checkpoint& c = played.checkpoints[k];
      const Checkpoint* before = k > 0 ? &played.checkpoints[k - 1] : nullptr;
      const double rate = before ? (c.bytes - before->bytes) / ((c.seconds - before->seconds) / 60)
                                 : c.bytes / (c.seconds / 60);
      std::printf("  %7.0fs %6d %6d %6d %10zu %16.0f\n", c.seconds, c.score, c.passes, c.radius,
                  c.bytes, rate);
    }
    if (const std::optional<double> late = LateBytesPerMinute(played.checkpoints)) {
      const Checkpoint& last = played.checkpoints.back();
      std::printf("  at the last difficulty reached (%d passes, radius %d): %.0f bytes a minute\n",
                  last.passes, last.radius, *late);
      if (played.playSeconds < limitMinutes * 60)
        std::printf("  extrapolated to %.1f minutes: %zu + %.2f min x %.0f B/min = %.0f bytes\n",
                    limitMinutes, played.replay.size(), limitMinutes - played.playSeconds / 60,
                    *late, played.replay.size() + (limitMinutes - played.playSeconds / 60) * *late);
    }

    {
      std::ofstream out(file, std::ios::binary);
      out << played.replay;
    }
    std::ostringstream json, errors;
    const double cpuProof = CpuSeconds();
    const int status = RunReplayCommand({file.string(), "--json"}, json, errors);
    const double proofCpu = CpuSeconds() - cpuProof;
    std::printf("  drovik-scores replay: exit %d, %.2f s CPU: %s%s", status, proofCpu,
                json.str().c_str(), errors.str().c_str());
    if (status != 0) ++failures;
  }
  std::filesystem::remove(file);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace drovik::bench

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const double minutes = argc > 2 ? std::atof(argv[2]) : 10;
  const double lowHz = argc > 3 ? std::atof(argv[3]) : 60;
  const double highHz = argc > 4 ? std::atof(argv[4]) : 100;
  if (runs < 1 || !(minutes > 0) || !(lowHz >= 1) || !(highHz >= lowHz) || highHz > 1000) {
    std::fprintf(stderr, "usage: %s [RUNS [MINUTES [MOUSE_HZ_LOW MOUSE_HZ_HIGH]]]\n", argv[0]);
    return 64;
  }
  drovik::bench::VirtualTiming timing;
  timing.minMoveGapUs = static_cast<uint32_t>(1e6 / highHz);
  timing.maxMoveGapUs = static_cast<uint32_t>(1e6 / lowHz);
#ifdef DROVIK_BENCH_QT_TEXT
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  drovik::qt::QtPlatform::PrepareApplication();
  QApplication application(argc, argv);
  drovik::qt::QtPlatform qtText;
  return drovik::bench::Run(runs, minutes, timing, &qtText);
#else
  return drovik::bench::Run(runs, minutes, timing, nullptr);
#endif
}
