// Which replays stay in replays/: those of the runs in the high-score table and the ten most
// recent. The table's replays are named in a small list beside them (kTableReplaysName), written
// as each run ends, so that no replay has to be read to learn whose run it holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "replay/replay_file.h"
#include "scoring/high_score_table.h"

namespace drovik {

inline constexpr size_t kRecentReplaysKept = 10;
// Ending a run removes at most this many old replays, so that it costs the same however many a
// folder holds; a folder left full by anything else drains by a few each run.
inline constexpr size_t kRemovalsPerRun = 4;
inline constexpr const char* kTableReplaysName = "table-replays";
// The list names five entries; a longer file is damage and is read as naming none.
inline constexpr size_t kMaxTableReplaysBytes = size_t{4} << 20;

// A run in the table and the file of its replay.
struct TableReplay {
  HighScoreEntry entry;
  std::string file;
  friend bool operator==(const TableReplay&, const TableReplay&) = default;
};

std::string TableReplaysText(const std::vector<TableReplay>& replays);
// Nothing when `text` is not a list TableReplaysText wrote.
std::optional<std::vector<TableReplay>> ParseTableReplays(std::string_view text);

// Writes `replay` as the newest replay, records it as the replay of `entry` (the run's entry in
// the table, when it ranked) in the list of the table's replays, and removes the oldest few
// replays that are neither among the kRecentReplaysKept newest nor named in that list. Reads the
// folder's listing once and no replay. While the list is missing or damaged nothing is removed:
// a replay it would have named might go. Gives an empty string when the replay was kept and named,
// else why it was not.
std::string KeepReplay(FileStore& files, const ReplayFile& replay, const HighScoreTable& table,
                       const std::optional<HighScoreEntry>& entry);

}  // namespace drovik
