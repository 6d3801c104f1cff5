// The game behind its one window: the handlers of the window's events and its menu commands,
// over the playfield, the run, the high-score table and the score file. A backend builds one,
// attaches it to its window, calls Load and then waits in RunIdle.
#pragma once

#include <cstdint>

#include "drawing/canvas.h"
#include "platform/platform.h"
#include "play/play.h"
#include "play/random_unit.h"
#include "scoring/high_score_table.h"
#include "storage/score_file.h"

namespace drovik {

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

  Canvas& canvas() { return canvas_; }
  Play& play() { return play_; }
  RunState& run() { return play_.run(); }
  RandomUnit& random() { return random_; }
  HighScoreTable& table() { return table_; }
  ScoreFile& scoreFile() { return scoreFile_; }
  bool titleShown() const { return titleShown_; }
  // A replayed run starts past the first paint: the title and the seed are not its to draw.
  void SkipTitle() { titleShown_ = true; }

 private:
  void GameOver();

  Platform platform_;
  Canvas canvas_;
  RandomUnit random_;
  Play play_;
  HighScoreTable table_;
  ScoreFile scoreFile_;
  bool titleShown_ = false;  // the first paint has drawn the title block
};

}  // namespace drovik
