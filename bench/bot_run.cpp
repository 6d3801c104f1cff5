/*
 * Plays one whole run on a virtual clock and returns the replay the game left among the platform's
 * files. The same seed feeds the platform and the hand's random numbers. The mover and the pump
 * hook are called back by the platform and hold references to this function's locals, so the run
 * is played out before it returns.
 */
#include "bench/bot_run.h"

#include <algorithm>
#include <optional>
#include <random>

#include "bench/virtual_time_platform.h"
#include "game/recorded_game.h"
#include "replay/replay_file.h"

namespace drovik::bench {

std::string RecordBotRun(uint32_t seed, const std::string& name, double maxSeconds) {
  VirtualTimePlatform platform(seed, VirtualTiming{});
  platform.seed = seed;
  platform.inputAnswers = {name};
  RecordedGame recorded(platform.platform());
  Game& game = recorded.game();

  // A wandering hand: a few pixels a report, turning now and then, kept on the lane.
  std::mt19937 random(seed);
  std::optional<float> x;
  float velocity = 0;
  platform.SetMover([&]() -> std::optional<float> {
    const float left = static_cast<float>(platform.LaneLeft());
    const float right = static_cast<float>(platform.LaneRight());
    if (!x) x = (left + right) / 2;
    if (std::uniform_int_distribution<int>(0, 9)(random) == 0)
      velocity = static_cast<float>(std::uniform_int_distribution<int>(-12, 12)(random));
    const float next = std::clamp(*x + velocity, left, right);
    // At the right end with velocity 5, the clamp gives the same x again, so nothing is reported
    // until a turn leads back.
    if (next == *x) return std::nullopt;
    x = next;
    return next;
  });
  const auto limitUs = static_cast<uint64_t>(maxSeconds * 1e6);
  bool escaped = false;
  platform.onPump = [&](test::FakePlatform&, int) {
    // The flag keeps later pumps from posting Escape again.
    if (!escaped && game.run().playing && platform.nowUs() >= limitUs) {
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
  for (const auto& [path, bytes] : platform.files)
    if (path.ends_with(kReplayExtension)) return bytes;
  return {};
}

}  // namespace drovik::bench
