#include "bench/bot_player.h"

#include <algorithm>

#include "replay/replay_folder.h"

namespace drovik::bench {

namespace {

// A fast hand: up to 24 pixels a report.
constexpr int32_t kMaxMovePx = 24;
// Play steps begin 36 ms apart: the first tick more than 35 ms after the last step's.
constexpr uint32_t kStepSpacingUs = 36'000;
constexpr std::string_view kReplaysFolder = "/data/replays/";

}  // namespace

BotPlayer::BotPlayer(VirtualTimePlatform& platform, RecordedGame& recorded,
                     const VirtualTiming& timing, uint32_t seed)
    : platform_(platform),
      recorded_(recorded),
      // The reports that surely come between two steps, at the mouse's slowest.
      bot_(kMaxMovePx, static_cast<int32_t>(std::max(1u, kStepSpacingUs / timing.maxMoveGapUs)),
           seed) {
  platform_.SetMover([this] { return Next(); });
}

void BotPlayer::PlayRun(uint64_t limitUs, const std::function<void()>& eachPump) {
  Game& game = recorded_.game();
  platform_.onPump = [&](test::FakePlatform&, int) {
    if (!recorded_.recorder().recording() || !game.run().playing) return;
    if (eachPump) eachPump();
    if (!escaped_ && platform_.nowUs() >= limitUs) {
      escaped_ = true;
      platform_.Post(KeyPressed{kEscapeKey, 0});
    }
  };
  game.Load();
  platform_.Post(Painted{});
  platform_.PumpEvents();
  platform_.Post(MenuChosen{MenuCommand::Start});
  try {
    platform_.PumpEvents();
  } catch (const ProgramEnd&) {
  }
  platform_.onPump = nullptr;
}

std::string BotPlayer::KeptReplay() const {
  for (const auto& [path, bytes] : platform_.files)
    if (path.starts_with(kReplaysFolder) && ReplayNumber(path.substr(kReplaysFolder.size())))
      return bytes;
  return {};
}

std::optional<float> BotPlayer::Next() {
  const LaneSpan lane{platform_.LaneLeft(), platform_.LaneRight(), platform_.LaneRow()};
  if (!pointerX_) pointerX_ = (lane.left + lane.right) / 2;
  // The bot sees how fast the field scrolls, as a player does.
  const int32_t next = bot_.NextX(platform_.VisibleSurface(), lane, *pointerX_,
                                  recorded_.game().run().scrollRate - 1);
  if (next == *pointerX_) return std::nullopt;
  pointerX_ = next;
  return static_cast<float>(next);
}

}  // namespace drovik::bench
