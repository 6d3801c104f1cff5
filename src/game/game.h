// The game behind its one window: the handlers of the window's events and its menu commands,
// over the playfield, the run, the high-score table and the score file. A backend builds one,
// attaches it to its window, calls Load and then waits in RunIdle.
#pragma once

#include <cstdint>
#include <optional>

#include "drawing/canvas.h"
#include "game/run_observer.h"
#include "game/run_start.h"
#include "platform/platform.h"
#include "play/play.h"
#include "play/random_unit.h"
#include "results/game_over_result.h"
#include "scoring/high_score_table.h"
#include "storage/score_file.h"

namespace drovik {

namespace test {
class GameAccess;
}

class Game : public WindowEvents {
 public:
  explicit Game(Platform platform);
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // The program's start: measures the playfield, centres the window and shows it.
  void Load();

  void Paint() override;
  void MouseMove(int16_t button, int16_t shift, float x, float y) override;
  void KeyDown(int16_t keyCode, int16_t shift) override;
  void Click(MenuCommand command) override;
  void Close() override;

  // What the game shows and holds, to read.
  const Canvas& canvas() const { return canvas_; }
  const RunState& run() const { return play_.run(); }
  const RandomUnit& random() const { return random_; }
  const HighScoreTable& table() const { return table_; }
  bool titleShown() const { return titleShown_; }

  // Told when a run the Start command plays begins and once its game over is done.
  void Observe(RunObserver* observer) { observer_ = observer; }
  // How the last run the Start command began ended; nothing before its game over is done.
  const std::optional<GameOverResult>& lastRun() const { return lastRun_; }
  // The state a run starts from, and a run started from such a state: a replayed run starts
  // past the first paint, so the title and the seed are not its to draw.
  RunStart SnapshotRunStart() const;
  void RestoreRunStart(const RunStart& start);
  // Reads the score file into the table again, telling the player of any damage as at start-up.
  void ReloadScores() { scoreFile_.Load(table_); }

 private:
  friend class test::GameAccess;  // tests and benchmarks drive a run's parts one at a time

  GameOverResult GameOver();
  // A run's game over is done: the observer hears of it once.
  void RunOver(const GameOverResult& result);

  Platform platform_;
  Canvas canvas_;
  RandomUnit random_;
  Play play_;
  HighScoreTable table_;
  ScoreFile scoreFile_;
  RunObserver* observer_ = nullptr;
  std::optional<GameOverResult> lastRun_;
  bool titleShown_ = false;  // the first paint has drawn the title block
  bool runOpen_ = false;     // a run the Start command began has not had its game over yet
};

}  // namespace drovik
