#include "replay/replay_folder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace drovik {

namespace {

constexpr std::string_view kPrefix = "run-";

std::string ReplayName(uint64_t number) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%06llu", static_cast<unsigned long long>(number));
  return std::string(kPrefix) + digits + kReplayExtension;
}

bool InTable(FileStore& files, const std::string& path, const std::vector<TableRun>& table) {
  const FileReadResult read = files.ReadFile(path, kMaxReplayBytes);
  if (read.status != FileReadResult::Status::Ok) return false;
  const DecodedReplay decoded = DecodeReplay(read.bytes);
  if (!decoded.replay) return false;
  const ReplayFile& r = *decoded.replay;
  return std::any_of(table.begin(), table.end(), [&](const TableRun& run) {
    return run.score == r.finalScore && run.stamp == r.stamp && run.name == r.name;
  });
}

}  // namespace

std::optional<uint64_t> ReplayNumber(std::string_view fileName) {
  if (!fileName.starts_with(kPrefix) || !fileName.ends_with(kReplayExtension)) return std::nullopt;
  const std::string_view digits = fileName.substr(
      kPrefix.size(), fileName.size() - kPrefix.size() - std::string_view(kReplayExtension).size());
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::string KeepReplay(FileStore& files, const ReplayFile& replay,
                       const std::vector<TableRun>& table) {
  const std::optional<std::string> data = files.DataFolder();
  if (!data) return "the system names no folder for the game's data";
  const std::string folder = files.PathIn(*data, kReplayFolder);
  std::vector<std::pair<uint64_t, std::string>> numbers;
  const std::vector<std::string> names = files.ListFolder(folder);
  for (const std::string& name : names)
    if (const auto number = ReplayNumber(name)) numbers.emplace_back(*number, name);
  std::sort(numbers.begin(), numbers.end());
  const std::string bytes = EncodeReplay(replay);
  // Another game ending a run at the same moment may take the number between the listing and the
  // write: the number is claimed under the file's lock, only while nothing stands at its path.
  // Existence is all that is asked, so nothing is read of a file that is there.
  const uint64_t first = numbers.empty() ? 1 : numbers.back().first + 1;
  for (uint64_t next = first;; ++next) {
    bool taken = false;
    const std::string why =
        files.UpdateAtomically(files.PathIn(folder, ReplayName(next)), 0,
                               [&](const FileReadResult& now) -> std::optional<std::string> {
                                 taken = now.status != FileReadResult::Status::Missing;
                                 if (taken) return std::nullopt;
                                 return bytes;
                               });
    if (!why.empty()) return why;
    if (!taken) break;
    if (next - first + 1 == kReplayNumberTries)
      return "replay numbers " + std::to_string(first) + " to " + std::to_string(next) +
             " are all taken";
  }
  // With the new one, the kRecentReplaysKept newest are the last kRecentReplaysKept - 1 here.
  const size_t older =
      numbers.size() >= kRecentReplaysKept - 1 ? numbers.size() - (kRecentReplaysKept - 1) : 0;
  for (size_t i = 0; i < older; ++i) {
    const std::string path = files.PathIn(folder, numbers[i].second);
    if (InTable(files, path, table)) continue;
    files.RemoveFile(path);
    // What the store kept beside it for its atomic writes (a lock file) goes with it.
    const std::string beside = numbers[i].second + ".";
    for (const std::string& name : names)
      if (name.starts_with(beside)) files.RemoveFile(files.PathIn(folder, name));
  }
  return {};
}

}  // namespace drovik
