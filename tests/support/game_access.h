// The parts of a Game, for tests and benchmarks that drive a run one piece at a time: setting a
// run's state, a step of the loop, a game over with the game's own table and score file.
#pragma once

#include "game/game.h"

namespace drovik::test {

class GameAccess {
 public:
  static Canvas& canvas(Game& game) { return game.canvas_; }
  static Play& play(Game& game) { return game.play_; }
  static RunState& run(Game& game) { return game.play_.run(); }
  static RandomUnit& random(Game& game) { return game.random_; }
  static HighScoreTable& table(Game& game) { return game.table_; }
  static ScoreFile& scoreFile(Game& game) { return game.scoreFile_; }
};

}  // namespace drovik::test
