// The lane bot playing a recorded game on the virtual clock. As the mouse, at each report it is
// shown the visible field, the lane and how fast the field scrolls, as a player sees them, and the
// pointer goes where it says, starting from the lane's middle. It plays one run from the game's
// first paint through the Start command to the program's end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bench/lane_bot.h"
#include "bench/virtual_time_platform.h"
#include "game/recorded_game.h"

namespace drovik::bench {

class BotPlayer {
 public:
  // Steers `platform`'s mouse from now on; must outlive its use.
  BotPlayer(VirtualTimePlatform& platform, RecordedGame& recorded, const VirtualTiming& timing,
            uint32_t seed);
  BotPlayer(const BotPlayer&) = delete;
  BotPlayer& operator=(const BotPlayer&) = delete;

  // Loads the game and plays a run; Escape ends it through its game over, and the program after
  // it, once `limitUs` of play have passed, if no hit ended it first. `eachPump` runs at every
  // pump while the run is played and recorded.
  void PlayRun(uint64_t limitUs, const std::function<void()>& eachPump = {});
  bool endedByHit() const { return !escaped_; }
  // The replay the game kept of the run; empty if it kept none.
  std::string KeptReplay() const;

 private:
  std::optional<float> Next();

  VirtualTimePlatform& platform_;
  RecordedGame& recorded_;
  LaneBot bot_;
  std::optional<int32_t> pointerX_;
  bool escaped_ = false;
};

}  // namespace drovik::bench
