#include "game/replay_run.h"

#include <array>
#include <functional>

#include "drawing/canvas.h"
#include "game/game.h"
#include "game/game_state.h"
#include "replay/byte_writer.h"
#include "scoring/score_code.h"

namespace drovik {

ReplayedRun PlayRecordedRun(const ReplayFile& replay, ReplayPlatform& player) {
  ReplayedRun result;
  Game game(player.platform());
  player.Attach(&game);
  if (!RestoreRunStart(game, replay.gameState)) return result;
  // The play loop reads the clock between all it does, so each reading sees the play so far.
  Sha256 trail;
  std::array<int64_t, 4> last{-1, 0, 0, 0};
  const std::function<void(uint32_t)> pace = player.paced;
  player.paced = [&](uint32_t tick) {
    if (pace) pace(tick);
    if (player.released()) return;
    const RunState& run = game.run();
    const std::array<int64_t, 4> now{run.score, ToPixel(run.markX), ToPixel(run.markY),
                                     static_cast<int64_t>(game.random().draws())};
    if (now == last) return;
    last = now;
    ByteWriter sample;
    for (int64_t value : now) sample.Signed(value);
    trail.Add(sample.bytes());
  };
  try {
    game.Click(MenuCommand::Start);
  } catch (const ProgramEnd&) {
    // Escape ends the program after the game-over sequence; a close from the frame before it.
  } catch (const ReplayExhausted&) {
  }
  player.paced = pace;
  result.playTrail = trail.Finish();
  // Finished once the run's game over is done, however the program went on from there.
  if (const std::optional<GameOverResult>& end = game.lastRun()) {
    result.status = ReplayedRun::Status::Finished;
    result.finalScore = end->finalScore;
    result.scoreCode = end->scoreCode;
    result.rank = end->rank;
    if (end->entry) {
      result.name = end->entry->name;
      result.stamp = end->entry->stamp;
    }
  } else {
    result.status = ReplayedRun::Status::RanOut;
    result.finalScore = game.run().score;
    result.scoreCode = MakeScoreCode(game.run().score);
  }
  result.table = game.table();
  result.allInputUsed = player.AllUsed();
  result.impossibleInput = player.impossibleInput();
  return result;
}

}  // namespace drovik
