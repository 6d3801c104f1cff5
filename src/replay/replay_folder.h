// Where replays are kept: replays/ in the game's data folder, one file a run, named by a number
// that grows with every run. The replays of the runs in the high-score table and of the most
// recent runs stay; older ones are removed when a new one is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "replay/replay_file.h"

namespace drovik {

inline constexpr size_t kRecentReplaysKept = 10;
// How many numbers from the highest listed one up a new replay tries before it gives up: a number
// is taken after the listing only by a game that ended its run in the same moment.
inline constexpr uint64_t kReplayNumberTries = 100;

// A run in the high-score table, as its replay names it.
struct TableRun {
  int32_t score = 0;
  std::string stamp;
  std::string name;
};

// Writes `replay` atomically as the newest replay, under a number that nothing else stands at (a
// game ending its run at the same moment never loses its replay to this one), then removes every
// replay that is neither one of the kRecentReplaysKept newest nor the replay of a run in `table`.
// Gives an empty string on success, else why the replay could not be written.
std::string KeepReplay(FileStore& files, const ReplayFile& replay,
                       const std::vector<TableRun>& table);

// The number in a replay's file name ("run-000042.drovik-replay"); nothing for any other name.
std::optional<uint64_t> ReplayNumber(std::string_view fileName);

}  // namespace drovik
