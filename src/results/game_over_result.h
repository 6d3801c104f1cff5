// What one game-over sequence did, as values: whoever reports a run (its replay, the page) reads
// this rather than looking for the run in the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scoring/high_score_table.h"

namespace drovik {

struct GameOverResult {
  int16_t finalScore = 0;  // the run's score plus the bonus
  std::string scoreCode;   // the password shown for it
  uint8_t rank = 0;        // the place it took in the table; 0: none
  // A ranked run's entry as it went into the table: its score, stamp and the name given.
  std::optional<HighScoreEntry> entry;
  // Whether the score file now holds the table, and if not, why (the player has been told).
  bool saved = false;
  std::string whyNotSaved;
};

}  // namespace drovik
