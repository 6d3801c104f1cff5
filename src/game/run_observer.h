// Told of the two ends of each run the Start command plays: the recording of every run listens
// here, so that nothing below the game has to guess where a run begins and ends.
#pragma once

#include "results/game_over_result.h"

namespace drovik {

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Before the run changes anything: the state it starts from is still the game's.
  virtual void RunBegins() = 0;
  // Once its game-over sequence is over, from the play loop's hit or from Escape (the program
  // ends next). A run closed from the window's frame never gets here.
  virtual void RunEnded(const GameOverResult& result) = 0;
};

}  // namespace drovik
