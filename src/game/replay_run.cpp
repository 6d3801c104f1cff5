#include "game/replay_run.h"

#include "game/game.h"
#include "game/game_state.h"
#include "scoring/score_code.h"

namespace drovik {

ReplayedRun PlayRecordedRun(const ReplayFile& replay, ReplayPlatform& player) {
  ReplayedRun result;
  Game game(player.platform());
  player.Attach(&game);
  if (!RestoreRunStart(game, replay.gameState)) return result;
  try {
    game.Click(MenuCommand::Start);
  } catch (const ProgramEnd&) {
    // Escape ends the program after the game-over sequence; a close from the frame before it.
  } catch (const ReplayExhausted&) {
  }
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
  result.usedByPlay = player.usedAtRelease().value_or(player.used());
  return result;
}

}  // namespace drovik
