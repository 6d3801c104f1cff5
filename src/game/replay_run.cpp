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
    result.status = ReplayedRun::Status::Finished;
  } catch (const ProgramEnd&) {
    // Escape ends the program after the game-over sequence; a close from the frame before it.
    result.status =
        game.run().playing ? ReplayedRun::Status::RanOut : ReplayedRun::Status::Finished;
  } catch (const ReplayExhausted&) {
    result.status = ReplayedRun::Status::RanOut;
  }
  result.finalScore = game.run().score;
  result.scoreCode = MakeScoreCode(game.run().score);
  result.allInputUsed = player.AllUsed();
  return result;
}

}  // namespace drovik
