#include "game/recorded_game.h"

#include <vector>

#include "game/game_state.h"
#include "replay/replay_folder.h"
#include "scoring/score_code.h"

namespace drovik {

RecordedGame::RecordedGame(Platform backend)
    : backend_(backend), recorder_(backend, kGameVersion), game_(recorder_.platform()) {
  recorder_.Observe(this);
  recorder_.Attach(&game_);
}

std::string RecordedGame::StateAtStart() {
  return SaveRunStart(game_);
}

// A run the player closed from the window's frame ended without a result and is not kept.
std::optional<RunOutcome> RecordedGame::OutcomeAtEnd() {
  if (game_.run().playing) return std::nullopt;
  RunOutcome outcome;
  outcome.finalScore = game_.run().score;
  outcome.scoreCode = MakeScoreCode(game_.run().score);
  // A ranked run's stamp is the time read during its game over, and its entry holds its name.
  const std::vector<std::string>& times = recorder_.current().input.dateTimes;
  if (times.empty()) return outcome;
  for (int rank = 1; rank <= HighScoreTable::kSize; ++rank) {
    const HighScoreEntry& entry = game_.table().at(rank);
    if (entry.score == outcome.finalScore && entry.stamp == times.back()) {
      outcome.stamp = entry.stamp;
      outcome.name = entry.name;
    }
  }
  return outcome;
}

void RecordedGame::Recorded(ReplayFile replay) {
  std::vector<TableRun> table;
  for (int rank = 1; rank <= HighScoreTable::kSize; ++rank) {
    const HighScoreEntry& entry = game_.table().at(rank);
    if (entry.score != 0) table.push_back({entry.score, entry.stamp, entry.name});
  }
  replayProblem_ = KeepReplay(backend_.files, replay, table);
}

}  // namespace drovik
