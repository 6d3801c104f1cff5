// A recorded run played again by the game's own code, on the recording's in-memory platform.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay_file.h"
#include "replay/replay_platform.h"
#include "replay/sha256.h"
#include "scoring/high_score_table.h"

namespace drovik {

struct ReplayedRun {
  enum class Status {
    Finished,  // the run and its game over ran to their end
    RanOut,    // the run outlasted the recording
    Damaged,   // the game's state at Start cannot be read
  } status = Status::Damaged;
  int32_t finalScore = 0;
  std::string scoreCode;
  // A ranked run's entry as the game put it in the table: the name as the name box gave it and
  // the stamp as the clock read at its game over; both empty for a run the table did not take.
  std::string name;
  std::string stamp;
  uint8_t rank = 0;
  HighScoreTable table;       // the table the run left
  bool allInputUsed = false;  // the game asked for exactly what was recorded
  // The first recorded input the live platform could not have given; empty when none.
  std::string impossibleInput;
  // What the run did until it gave the pointer back, whatever input made it do so: at each tick
  // reading, the score, the mark's pixel and how far the random sequence had gone, each time one
  // of them had changed. Input that changes nothing the play depends on (a clock read a
  // millisecond later, a position elsewhere in the same pixel, a name) leaves the same trail.
  Sha256Digest playTrail{};

  // The replay names the result this run ends on, from input a game could have received.
  bool Proves(const ReplayFile& replay) const {
    return status == Status::Finished && allInputUsed && impossibleInput.empty() &&
           finalScore == replay.finalScore && scoreCode == replay.scoreCode &&
           name == replay.name && stamp == replay.stamp;
  }
};

// Runs a new game from the recorded state at Start through the Start command on `player`, built
// over `replay.input`. The player's surfaces then hold what the window showed at the end.
ReplayedRun PlayRecordedRun(const ReplayFile& replay, ReplayPlatform& player);

}  // namespace drovik
