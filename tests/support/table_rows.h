// A high-score table written out as rows, entry 1 first, for tests to start from or compare with.
#pragma once

#include <vector>

#include "scoring/high_score_table.h"

namespace drovik::test {

using TableRow = HighScoreEntry;

// Rows beyond those given stay empty entries.
inline HighScoreTable MakeTable(const std::vector<TableRow>& rows) {
  HighScoreTable table;
  for (size_t i = 0; i < rows.size() && i < HighScoreTable::kSize; ++i)
    table.at(static_cast<int>(i) + 1) = rows[i];
  return table;
}

}  // namespace drovik::test
