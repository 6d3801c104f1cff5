// Where a final score enters the table, and what moves with it.
#include <gtest/gtest.h>

#include <vector>

#include "scoring/high_score_table.h"
#include "support/table_rows.h"

namespace drovik::test {
namespace {

using Entries = std::vector<TableRow>;

// Checks how a five-entry high score table ranks, inserts and clears entries. Each insert case
// builds a table from rows, asks for the rank, confirms that asking changed nothing, then inserts
// and compares all five entries with the expected result. Positions count from 1 in the table and
// from 0 in the expected vector, which must hold at least five rows.
void ExpectTable(const HighScoreTable& table, const Entries& expected) {
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(table.at(i).score, expected[i - 1].score);
    EXPECT_EQ(table.at(i).stamp, expected[i - 1].stamp);
    EXPECT_EQ(table.at(i).name, expected[i - 1].name);
  }
}

// Ties rank below the older entries; the entry arrives whole, so no old name lingers at its place.
TEST(InsertTest, PlacesTheEntryBelowEveryEntryItDoesNotBeat) {
  const Entries full = {
      {900, "s1", "a"}, {700, "s2", "b"}, {700, "s3", "c"}, {300, "s4", "d"}, {0, "", ""}};
  // The scores are out of order, so the resulting place shows which entry decides: 200 already
  // beats the 100 at the top and lands at rank 1, above the 500.
  const Entries outOfOrder = {
      {100, "s1", "a"}, {500, "s2", "b"}, {50, "s3", "c"}, {400, "s4", "d"}, {10, "s5", "e"}};
  const char* now = "2026/12/16 15:00:00";
  struct Case {
    const char* what;
    Entries before;
    int16_t score;
    // 0 means the score earns no place; 1 to 5 is the entry the new score takes.
    int rank;
    Entries after;
  };
  const Case cases[] = {
      {"equal scores keep their places",
       full,
       700,
       4,
       {{900, "s1", "a"}, {700, "s2", "b"}, {700, "s3", "c"}, {700, now, "new"}, {300, "s4", "d"}}},
      {"rank 1 pushes entry 5 out",
       full,
       1000,
       1,
       {{1000, now, "new"},
        {900, "s1", "a"},
        {700, "s2", "b"},
        {700, "s3", "c"},
        {300, "s4", "d"}}},
      {"rank 5 replaces the whole entry",
       outOfOrder,
       11,
       5,
       {{100, "s1", "a"}, {500, "s2", "b"}, {50, "s3", "c"}, {400, "s4", "d"}, {11, now, "new"}}},
      {"an out-of-order table is not sorted",
       outOfOrder,
       200,
       1,
       {{200, now, "new"}, {100, "s1", "a"}, {500, "s2", "b"}, {50, "s3", "c"}, {400, "s4", "d"}}},
      {"a score that beats entry 3 only",
       outOfOrder,
       60,
       3,
       {{100, "s1", "a"}, {500, "s2", "b"}, {60, now, "new"}, {50, "s3", "c"}, {400, "s4", "d"}}},
      {"equal to entry 5 changes nothing", outOfOrder, 10, 0, outOfOrder},
      {"below entry 5 changes nothing", outOfOrder, 2, 0, outOfOrder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HighScoreTable table = MakeTable(c.before);
    EXPECT_EQ(table.RankFor(c.score), c.rank);
    // RankFor only looks: the table must still equal its starting rows before Insert runs.
    ExpectTable(table, c.before);
    EXPECT_EQ(table.Insert({c.score, now, "new"}), c.rank);
    ExpectTable(table, c.after);
  }
}

TEST(ClearEntryTest, EmptiesOnlyTheGivenEntry) {
  HighScoreTable table =
      MakeTable({{5, "s1", "a"}, {4, "s2", "b"}, {3, "s3", "c"}, {2, "s4", "d"}, {1, "s5", "e"}});
  table.ClearEntry(3);
  // The gap stays: entries 4 and 5 keep their places instead of moving up.
  ExpectTable(table, {{5, "s1", "a"}, {4, "s2", "b"}, {0, "", ""}, {2, "s4", "d"}, {1, "s5", "e"}});
}

}  // namespace
}  // namespace drovik::test
