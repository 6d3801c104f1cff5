// A run: its two ends (the pointer held in the lane and hidden, then given back) and the timed
// play loop between them (scrolling, obstacles, the mark, hits, score and difficulty).
#pragma once

#include <cstdint>

#include "drawing/canvas.h"
#include "platform/platform.h"
#include "play/random_unit.h"
#include "play/run_state.h"

namespace drovik {

// The longest a run counts: the game-over bonus of 2 must still fit 16 bits.
inline constexpr int16_t kMaxPlayScore = 32765;

class Play {
 public:
  Play(const Platform& platform, Canvas& canvas, RandomUnit& random)
      : platform_(platform), canvas_(canvas), random_(random) {}

  RunState& run() { return run_; }
  const RunState& run() const { return run_; }

  // Sets a run up and plays it; returns the run's score once a hit has ended it, with the run
  // still set up for the game-over sequence to end.
  int16_t StartRun();
  // Gives back what StartRun took: persistent drawing, the pointer, the Start command.
  void EndRun();
  // The game over's final score, bonus included, stands as the run's score until the next run:
  // an Escape after a run adds the bonus to it once more.
  void KeepFinalScore(int16_t finalScore) { run_.score = finalScore; }
  // A pointer move over the client area: during a run, a hit test at the new position, then the
  // mark there.
  void MouseMove(float x, float y);

  void PlayLoop();
  void PlayStep();
  void ScrollStep();
  void DrawMark(float x, float y);

 private:
  void PumpEvents() { platform_.window.PumpEvents(); }

  const Platform& platform_;
  Canvas& canvas_;
  RandomUnit& random_;
  RunState run_;
};

}  // namespace drovik
