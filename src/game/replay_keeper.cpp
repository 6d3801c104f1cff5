#include "game/replay_keeper.h"

#include <algorithm>
#include <charconv>

#include "replay/replay_folder.h"

namespace drovik {

namespace {

constexpr std::string_view kHeader = "drovik table replays 1";
// Names never hold control characters (the name box's answer is cleaned), nor do stamps.
constexpr char kField = '\t';

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::string TableReplaysText(const std::vector<TableReplay>& replays) {
  std::string text(kHeader);
  text += '\n';
  for (const TableReplay& r : replays)
    text += r.file + kField + std::to_string(r.entry.score) + kField + r.entry.stamp + kField +
            r.entry.name + '\n';
  return text;
}

std::optional<std::vector<TableReplay>> ParseTableReplays(std::string_view text) {
  if (!text.ends_with('\n')) return std::nullopt;
  text.remove_suffix(1);
  const std::vector<std::string_view> lines = Split(text, '\n');
  if (lines.front() != kHeader || lines.size() > 1 + HighScoreTable::kSize) return std::nullopt;
  std::vector<TableReplay> replays;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = Split(lines[i], kField);
    if (fields.size() != 4 || !ReplayNumber(fields[0])) return std::nullopt;
    TableReplay r;
    r.file = fields[0];
    const auto [end, error] =
        std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), r.entry.score);
    if (error != std::errc{} || end != fields[1].data() + fields[1].size()) return std::nullopt;
    r.entry.stamp = fields[2];
    r.entry.name = fields[3];
    replays.push_back(std::move(r));
  }
  return replays;
}

std::string KeepReplay(FileStore& files, const ReplayFile& replay, const HighScoreTable& table,
                       const std::optional<HighScoreEntry>& entry) {
  const std::optional<std::string> data = files.DataFolder();
  if (!data) return "the system names no folder for the game's data";
  const std::string folder = files.PathIn(*data, kReplayFolder);
  std::vector<NumberedReplay> replays = NumberedReplays(files.ListFolder(folder));
  const auto byNumber = [](const NumberedReplay& a, const NumberedReplay& b) {
    return a.number < b.number;
  };
  // Only the newest few and the oldest few matter: picked out without sorting the whole folder.
  const size_t newest = std::min(replays.size(), kRecentReplaysKept - 1);
  const auto older = replays.end() - static_cast<ptrdiff_t>(newest);
  std::nth_element(replays.begin(), older, replays.end(), byNumber);
  const uint64_t highest =
      replays.empty() ? 0 : std::max_element(replays.begin(), replays.end(), byNumber)->number;
  const WrittenReplay written = WriteNewReplay(files, folder, highest, EncodeReplay(replay));
  if (!written.why.empty()) return written.why;

  // A named replay the listing should show but does not was removed meanwhile (by the player, or
  // by a store that lets replays give way); its number may come round again for another run. One
  // newer than the listing is another game's, written since.
  const auto gone = [&](const std::string& file) {
    const std::optional<uint64_t> number = ReplayNumber(file);
    return number && *number <= highest &&
           std::none_of(replays.begin(), replays.end(),
                        [&](const NumberedReplay& r) { return r.name == file; });
  };

  // The list follows the table as it now stands (another game's runs merged in included): an
  // entry keeps the replay the list named for it, and this run's entry gets the new one.
  bool known = false;
  std::vector<TableReplay> kept;
  const std::string listWhy = files.UpdateAtomically(
      files.PathIn(folder, kTableReplaysName), kMaxTableReplaysBytes,
      [&](const FileReadResult& now) -> std::optional<std::string> {
        if (now.status == FileReadResult::Status::Unreadable) return std::nullopt;
        std::vector<TableReplay> before;
        if (now.status == FileReadResult::Status::Ok) {
          if (auto parsed = ParseTableReplays(now.bytes)) {
            before = std::move(*parsed);
            known = true;
          }
        }
        kept.clear();
        bool ownPlaced = false;
        for (int rank = 1; rank <= HighScoreTable::kSize; ++rank) {
          const HighScoreEntry& e = table.at(rank);
          if (e.score == 0) continue;
          if (entry && !ownPlaced && e == *entry) {
            kept.push_back({e, written.name});
            ownPlaced = true;
            continue;
          }
          const auto named = std::find_if(before.begin(), before.end(), [&](const TableReplay& r) {
            return r.entry == e && !gone(r.file);
          });
          if (named != before.end()) {
            kept.push_back(*named);
            before.erase(named);
          }
        }
        std::string text = TableReplaysText(kept);
        if (now.status == FileReadResult::Status::Ok && now.bytes == text) return std::nullopt;
        return text;
      });
  if (!listWhy.empty()) return listWhy;
  if (!known) return {};

  // With the new one, the kRecentReplaysKept newest are the kRecentReplaysKept - 1 newest listed.
  // The oldest of the rest go first; the list's few are passed over.
  const auto candidates = std::min<ptrdiff_t>(
      older - replays.begin(), static_cast<ptrdiff_t>(kRemovalsPerRun + kept.size()));
  std::partial_sort(replays.begin(), replays.begin() + candidates, older, byNumber);
  size_t removed = 0;
  for (auto it = replays.begin(); it != replays.begin() + candidates && removed < kRemovalsPerRun;
       ++it) {
    const bool inTable = std::any_of(kept.begin(), kept.end(),
                                     [&](const TableReplay& r) { return r.file == it->name; });
    if (inTable) continue;
    files.RemoveFile(files.PathIn(folder, it->name));
    ++removed;
  }
  return {};
}

}  // namespace drovik
