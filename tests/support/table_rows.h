// A high-score table written out as rows, entry 1 first, for tests to start from or compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/high_score_table.h"

namespace drovik::test {

struct TableRow {
  int32_t score;
  std::string stamp;
  std::string name;
};

// Rows beyond those given stay empty entries.
inline HighScoreTable MakeTable(const std::vector<TableRow>& rows) {
  HighScoreTable table;
  for (size_t i = 0; i < rows.size() && i < 5; ++i) {
    table.topScore[i + 1] = rows[i].score;
    table.topStamp[i + 1] = rows[i].stamp;
    table.topName[i + 1] = rows[i].name;
  }
  return table;
}

}  // namespace drovik::test
