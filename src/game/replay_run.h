// A recorded run played again by the game's own code, on the recording's in-memory platform.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay_file.h"
#include "replay/replay_platform.h"

namespace drovik {

struct ReplayedRun {
  enum class Status {
    Finished,  // the run and its game over ran to their end
    RanOut,    // the run outlasted the recording
    Damaged,   // the game's state at Start cannot be read
  } status = Status::Damaged;
  int32_t finalScore = 0;
  std::string scoreCode;
  bool allInputUsed = false;  // the game asked for exactly what was recorded

  // The replay proves the score and the code it names.
  bool Proves(const ReplayFile& replay) const {
    return status == Status::Finished && finalScore == replay.finalScore &&
           scoreCode == replay.scoreCode;
  }
};

// Runs a new game from the recorded state at Start through the Start command on `player`, built
// over `replay.input`. The player's surfaces then hold what the window showed at the end.
ReplayedRun PlayRecordedRun(const ReplayFile& replay, ReplayPlatform& player);

}  // namespace drovik
