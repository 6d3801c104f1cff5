// A high-score table written out as rows, entry 1 first, for tests to start from or compare with.
#pragma once

#include <ostream>
#include <vector>

#include "scoring/high_score_table.h"

namespace drovik {

// How GoogleTest shows an entry and a table when a comparison fails.
inline void PrintTo(const HighScoreEntry& entry, std::ostream* out) {
  *out << "{" << entry.score << ", \"" << entry.stamp << "\", \"" << entry.name << "\"}";
}
inline void PrintTo(const HighScoreTable& table, std::ostream* out) {
  for (int rank = 1; rank <= HighScoreTable::kSize; ++rank) PrintTo(table.at(rank), out);
}

}  // namespace drovik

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
