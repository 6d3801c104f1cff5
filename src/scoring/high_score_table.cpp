/*
 * Keeps entries ranked from best to worst: Insert finds the place, has OpenAt make room there,
 * then fills it.
 */
#include "scoring/high_score_table.h"

namespace drovik {

uint8_t HighScoreTable::RankFor(int32_t score) const {
  // Strictly greater: a score equal to an entry's stands below it.
  for (int k = 1; k <= kSize; ++k)
    if (at(k).score < score) return static_cast<uint8_t>(k);
  return 0;
}

void HighScoreTable::OpenAt(int rank) {
  // Runs from the bottom up so each entry is copied before being overwritten; the last one drops
  // out.
  for (int i = kSize - 1; i >= rank; --i) at(i + 1) = at(i);
}

uint8_t HighScoreTable::Insert(const HighScoreEntry& entry) {
  const int k = RankFor(entry.score);
  if (k == 0) return 0;
  OpenAt(k);
  at(k) = entry;
  return static_cast<uint8_t>(k);
}

void HighScoreTable::ClearEntry(int rank) {
  at(rank) = HighScoreEntry{};
}

void HighScoreTable::Clear() {
  for (int rank = 1; rank <= kSize; ++rank) ClearEntry(rank);
}

}  // namespace drovik
