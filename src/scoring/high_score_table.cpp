#include "scoring/high_score_table.h"

#include "platform/platform.h"

namespace drovik {

uint8_t HighScoreTable::InsertScore(int16_t finalScore, Clock& clock) {
  const int32_t s = finalScore;
  int k = 1;
  while (k <= kSize && !(at(k).score < s)) ++k;
  if (k > kSize) return 0;
  // Scores and names move first, then the stamps; the name at k stays for the caller to replace.
  for (int i = kSize - 1; i >= k; --i) {
    at(i + 1).score = at(i).score;
    at(i + 1).name = at(i).name;
  }
  at(k).score = s;
  for (int i = kSize - 1; i >= k; --i) at(i + 1).stamp = at(i).stamp;
  at(k).stamp = clock.LocalDateTimeText();
  return static_cast<uint8_t>(k);
}

void HighScoreTable::ClearEntry(int rank) {
  at(rank) = HighScoreEntry{};
}

void HighScoreTable::Clear() {
  for (int rank = 1; rank <= kSize; ++rank) ClearEntry(rank);
}

}  // namespace drovik
