// Where replays are kept: replays/ in the game's data folder, one file a run, named by a number
// that grows with every run. Which of them stay is not decided here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "replay/replay_file.h"

namespace drovik {

// How many numbers from the highest listed one up a new replay tries before it gives up: a number
// is taken after the listing only by a game that ended its run in the same moment.
inline constexpr uint64_t kReplayNumberTries = 100;

// The number in a replay's file name ("run-000042.drovik-replay"); nothing for any other name.
std::optional<uint64_t> ReplayNumber(std::string_view fileName);
// The file name of the replay numbered `number`.
std::string ReplayName(uint64_t number);

// A listing's replays with their numbers, in the listing's order; every other name left out.
struct NumberedReplay {
  uint64_t number = 0;
  std::string name;
};
std::vector<NumberedReplay> NumberedReplays(std::vector<std::string> listing);

struct WrittenReplay {
  std::string name;  // the new file's name in the folder; empty when none was written
  std::string why;   // why not, for the player
};
// Writes `bytes` atomically into `folder` as the replay after `highest` (the highest number
// listed), under a number that nothing else stands at: a game ending its run at the same moment
// never loses its replay to this one.
WrittenReplay WriteNewReplay(FileStore& files, const std::string& folder, uint64_t highest,
                             const std::string& bytes);

}  // namespace drovik
