#include "game/recorded_game.h"

#include "game/game_state.h"
#include "game/replay_keeper.h"

namespace drovik {

RecordedGame::RecordedGame(Platform backend)
    : backend_(backend), recorder_(backend, kGameVersion), game_(recorder_.platform()) {
  game_.Observe(this);
  recorder_.Attach(&game_);
}

void RecordedGame::RunBegins() {
  recorder_.BeginRun(SaveRunStart(game_));
}

void RecordedGame::RunEnded(const GameOverResult& result) {
  std::optional<ReplayFile> replay = recorder_.FinishRun();
  if (!replay) return;
  replay->finalScore = result.finalScore;
  replay->scoreCode = result.scoreCode;
  if (result.entry) {
    replay->stamp = result.entry->stamp;
    replay->name = result.entry->name;
  }
  replayProblem_ = KeepReplay(backend_.files, *replay, game_.table(), result.entry);
  // Said once, as a failed save is: a folder that cannot take this replay will not take the next.
  if (!replayProblem_.empty() && !toldReplayProblem_) {
    toldReplayProblem_ = true;
    backend_.dialogs.MessageBox(std::string(kReplayNotKeptMessage) + "\r" + replayProblem_,
                                kAppTitle, BoxText::Plain);
  }
}

}  // namespace drovik
