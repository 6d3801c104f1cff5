#include "game/replay_run.h"

#include <functional>
#include <utility>
#include "game/game.h"

#include "drawing/canvas.h"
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
  ByteWriter last;
  const std::function<void(uint32_t)> pace = player.paced;
  player.paced = [&](uint32_t tick) {
    if (pace) pace(tick);
    if (player.released()) return;
    ByteWriter now;
    now.Signed(game.run().score);
    now.Signed(ToPixel(game.run().markX));
    now.Signed(ToPixel(game.run().markY));
    now.Unsigned(game.random().draws());
    if (now.bytes() == last.bytes()) return;
    trail.Add(now.bytes());
    last = std::move(now);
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
