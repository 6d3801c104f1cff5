#include "results/high_score_table.h"

#include "platform/platform.h"

namespace drovik {

uint8_t InsertScore(HighScoreTable& table, int16_t finalScore, Platform& platform) {
  const int32_t s = finalScore;
  int k = 1;
  while (k <= 5 && !(table.topScore[k] < s)) ++k;
  if (k > 5) return 0;
  // Scores and names move first, then the stamps; the name at k stays for the caller to replace.
  for (int i = 4; i >= k; --i) {
    table.topScore[i + 1] = table.topScore[i];
    table.topName[i + 1] = table.topName[i];
  }
  table.topScore[k] = s;
  for (int i = 4; i >= k; --i) table.topStamp[i + 1] = table.topStamp[i];
  table.topStamp[k] = platform.LocalDateTimeText();
  return static_cast<uint8_t>(k);
}

void ClearEntry(HighScoreTable& table, int index) {
  table.topScore[index] = 0;
  table.topStamp[index].clear();
  table.topName[index].clear();
}

}  // namespace drovik
