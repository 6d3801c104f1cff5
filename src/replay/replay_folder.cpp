#include "replay/replay_folder.h"

#include <charconv>
#include <cstdio>

namespace drovik {

namespace {

constexpr std::string_view kPrefix = "run-";

}  // namespace

std::string ReplayName(uint64_t number) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%06llu", static_cast<unsigned long long>(number));
  return std::string(kPrefix) + digits + kReplayExtension;
}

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

std::vector<NumberedReplay> NumberedReplays(std::vector<std::string> listing) {
  std::vector<NumberedReplay> replays;
  replays.reserve(listing.size());
  for (std::string& name : listing)
    if (const auto number = ReplayNumber(name)) replays.push_back({*number, std::move(name)});
  return replays;
}

WrittenReplay WriteNewReplay(FileStore& files, const std::string& folder, uint64_t highest,
                             const std::string& bytes) {
  // Another game ending a run at the same moment may take the number between the listing and the
  // write: the number is claimed under the file's lock, only while nothing stands at its path.
  // Existence is all that is asked, so nothing is read of a file that is there.
  const uint64_t first = highest + 1;
  for (uint64_t next = first;; ++next) {
    bool taken = false;
    const std::string name = ReplayName(next);
    const std::string why =
        files.UpdateAtomically(files.PathIn(folder, name), 0,
                               [&](const FileReadResult& now) -> std::optional<std::string> {
                                 taken = now.status != FileReadResult::Status::Missing;
                                 if (taken) return std::nullopt;
                                 return bytes;
                               });
    if (!why.empty()) return {{}, why};
    if (!taken) return {name, {}};
    if (next - first + 1 == kReplayNumberTries)
      return {{},
              "replay numbers " + std::to_string(first) + " to " + std::to_string(next) +
                  " are all taken"};
  }
}

}  // namespace drovik
