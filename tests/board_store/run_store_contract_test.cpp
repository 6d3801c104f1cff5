// What every store promises the ranking server, on each engine: the same tests over SQLite and
// over PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <set>
#include <thread>

#include "test_database.h"
#include "test_runs.h"
#include "tools/board/run_store.h"
#include "tools/board/store/schema.h"

namespace drovik {
namespace {

// One engine the suite runs on. The name is more than a label: the migration test compares it with
// "Sqlite" to choose how it writes binary literals, so the two must change together.
struct Engine {
  const char* name;
  std::unique_ptr<TestDatabase> (*make)(std::string& whyNot);
};

// Names the engine when a test fails, rather than the bytes of the parameter.
void PrintTo(const Engine& engine, std::ostream* out) {
  *out << engine.name;
}

// Each test gets a new database of its own, so counts and ranks start from nothing. Stores are
// locals of the test bodies and are closed before the fixture drops the database under them.
class RunStoreContract : public testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    std::string whyNot;
    database_ = GetParam().make(whyNot);
    // A skip in SetUp also keeps the test body from running, so Open never meets a null database_.
    if (!database_) GTEST_SKIP() << "\n\n*** " << GetParam().name << " SKIPPED: " << whyNot << "\n";
  }

  // Every call gives a separate store on the same database, which lets a test reopen it or give
  // each thread its own.
  std::unique_ptr<RunStore> Open() { return OpenRunStore(database_->Where()); }

  std::unique_ptr<TestDatabase> database_;
};

// Leaves out id and rank: the store assigns those, and the given entry has none to compare.
void ExpectSameEntry(const BoardEntry& stored, const BoardEntry& given) {
  EXPECT_EQ(stored.score, given.score);
  EXPECT_EQ(stored.code, given.code);
  EXPECT_EQ(stored.name, given.name);
  EXPECT_EQ(stored.stamp, given.stamp);
  EXPECT_EQ(stored.replaySha256, given.replaySha256);
  EXPECT_EQ(stored.playKey, given.playKey);
  EXPECT_EQ(stored.submittedAt, given.submittedAt);
}

TEST_P(RunStoreContract, KeepsAnEntryAndItsBytesAsGiven) {
  auto store = Open();
  // Names are data: quotes, a statement's end, a comment and Japanese come back as they went in.
  for (const char* name : {"O'Brien\"; DROP TABLE entries; --", "ドロヴィク", "<b>&amp;</b>"}) {
    SCOPED_TRACE(name);
    // The count, 0 then 1 then 2, serves as the run's number and gives each name its own play key.
    // With one fixed number the second Add would be refused as the same play.
    TestRun run = MakeRun(static_cast<int>(store->Count()), 500, name);
    RunStore::AddResult added = store->Add(run.entry, run.replay);
    ASSERT_EQ(added.outcome, RunStore::Outcome::Added);
    EXPECT_GT(added.entry.id, 0);
    ExpectSameEntry(added.entry, run.entry);

    std::optional<BoardEntry> found = store->Find(added.entry.id);
    ASSERT_TRUE(found);
    ExpectSameEntry(*found, run.entry);
    EXPECT_EQ(found->id, added.entry.id);
    // An empty optional never equals a string, so this also fails when the bytes are missing.
    EXPECT_EQ(store->ReplayBytes(added.entry.id), run.replay);
  }
  EXPECT_EQ(store->Count(), 3);
  EXPECT_FALSE(store->Find(987654));
  EXPECT_FALSE(store->ReplayBytes(987654));
}

TEST_P(RunStoreContract, RanksBestFirstAndTiesByEarlierSubmission) {
  auto store = Open();
  // Submitted in this order; ties go to the earlier submission.
  const int32_t scores[] = {300, 900, 300, -5, 900, 0, 32767, 300};
  std::vector<int64_t> ids;
  for (int n = 0; n < static_cast<int>(std::size(scores)); ++n) {
    // The number n keeps the three runs of 300 points distinct plays. It also raises submittedAt
    // by one each time, so insertion order and submission time agree.
    TestRun run = MakeRun(n, scores[n]);
    ids.push_back(store->Add(run.entry, run.replay).entry.id);
  }
  // The submission order (index into `scores`) the ranking must show.
  const int best_first[] = {6, 1, 4, 0, 2, 7, 5, 3};

  std::vector<BoardEntry> whole = store->Ranking(100, 0);
  // Stops here on a wrong size, because the loop uses place as an index into best_first.
  ASSERT_EQ(whole.size(), std::size(best_first));
  for (size_t place = 0; place < whole.size(); ++place) {
    SCOPED_TRACE(place);
    EXPECT_EQ(whole[place].id, ids[best_first[place]]);
    EXPECT_EQ(whole[place].score, scores[best_first[place]]);
    // Equal scores still get ranks of their own: the two runs of 900 points are second and third,
    // and the first 300 is fourth.
    EXPECT_EQ(whole[place].rank, static_cast<int64_t>(place) + 1);
    // Find ranks an entry where the ranking shows it.
    EXPECT_EQ(store->Find(whole[place].id)->rank, whole[place].rank);
  }

  struct Window {
    int64_t limit, offset;
    size_t first, size;  // into best_first
  };
  // The pages cover both full ones, a short last one (offset 6 leaves 2 of 8), an offset just past
  // the end, and a limit of zero. The last two give an empty page, not an error.
  for (Window window : {Window{3, 0, 0, 3}, Window{3, 3, 3, 3}, Window{3, 6, 6, 2},
                        Window{3, 8, 8, 0}, Window{0, 2, 2, 0}, Window{100, 7, 7, 1}}) {
    SCOPED_TRACE(testing::Message() << "limit " << window.limit << " offset " << window.offset);
    std::vector<BoardEntry> page = store->Ranking(window.limit, window.offset);
    ASSERT_EQ(page.size(), window.size);
    for (size_t i = 0; i < page.size(); ++i) {
      EXPECT_EQ(page[i].id, ids[best_first[window.first + i]]);
      // Ranks count from the top of the board, not of the page: with offset 3 the first row has
      // rank 4.
      EXPECT_EQ(page[i].rank, window.offset + static_cast<int64_t>(i) + 1);
    }
  }
  EXPECT_EQ(store->Count(), 8);
  EXPECT_THROW(store->Ranking(-1, 0), std::invalid_argument);
}

TEST_P(RunStoreContract, TheSameReplayTwiceIsStoredOnce) {
  auto store = Open();
  TestRun run = MakeRun(1, 700);
  int64_t first = store->Add(run.entry, run.replay).entry.id;
  TestRun better = MakeRun(2, 800);
  store->Add(better.entry, better.replay);

  RunStore::AddResult again = store->Add(run.entry, run.replay);
  EXPECT_EQ(again.outcome, RunStore::Outcome::SameReplay);
  EXPECT_EQ(again.entry.id, first);
  ExpectSameEntry(again.entry, run.entry);
  // The better run came in between, so the answer must carry the entry's present rank, 2, and not
  // the 1 it had when first stored.
  EXPECT_EQ(again.entry.rank, 2);
  EXPECT_EQ(store->Count(), 2);
}

TEST_P(RunStoreContract, TheSamePlayUnderAnotherNameNamesTheEntryItCopies) {
  auto store = Open();
  TestRun run = MakeRun(1, 700, "FIRST");
  int64_t first = store->Add(run.entry, run.replay).entry.id;

  // The copy keeps the play key but has other bytes and so another hash, which is what separates
  // SamePlay from SameReplay.
  TestRun copy = SamePlayRenamed(run, "COPIER");
  RunStore::AddResult refused = store->Add(copy.entry, copy.replay);
  EXPECT_EQ(refused.outcome, RunStore::Outcome::SamePlay);
  EXPECT_EQ(refused.entry.id, first);
  EXPECT_EQ(refused.entry.name, "FIRST");
  EXPECT_EQ(store->Count(), 1);
  EXPECT_EQ(store->Ranking(10, 0).size(), 1u);
}

TEST_P(RunStoreContract, AnAddThatFailsLeavesNothingBehind) {
  auto store = Open();
  // The entry's row goes in before its bytes, which the schema refuses when empty: the entry
  // must go with them, or the same replay would later be "already there" without its bytes.
  TestRun run = MakeRun(1, 700);
  EXPECT_THROW(store->Add(run.entry, ""), std::invalid_argument);
  EXPECT_EQ(store->Count(), 0);
  EXPECT_TRUE(store->Ranking(10, 0).empty());

  // The retry has the same hash and play key as the failed Add, so Added shows that neither was
  // left taken.
  RunStore::AddResult added = store->Add(run.entry, run.replay);
  EXPECT_EQ(added.outcome, RunStore::Outcome::Added);
  EXPECT_EQ(store->ReplayBytes(added.entry.id), run.replay);
  EXPECT_EQ(store->Count(), 1);
}

TEST_P(RunStoreContract, RefusesTextsOneOfTheEnginesCouldNotKeep) {
  auto store = Open();
  // PostgreSQL would refuse these or cut them at the NUL; SQLite would keep them: both refuse.
  const std::string names[] = {std::string("AB\0CD", 5), "\xff",     "\xc0\xaf",
                               "\xed\xa0\x80",           "\xe3\x83", "\xf4\x90\x80\x80"};
  // After the NUL come a byte UTF-8 never uses, an overlong slash, the surrogate U+D800, a
  // three-byte character cut after two, and U+110000, one past the last code point.
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    TestRun run = MakeRun(1, 700, name);
    EXPECT_THROW(store->Add(run.entry, run.replay), std::invalid_argument);
  }
  EXPECT_EQ(store->Count(), 0);
  TestRun run = MakeRun(1, 700, "\xf0\x9f\x8e\xae ok");  // four bytes, the largest plane
  EXPECT_EQ(store->Add(run.entry, run.replay).outcome, RunStore::Outcome::Added);
}

TEST_P(RunStoreContract, ConcurrentAddsOfOneRunStoreOneEntry) {
  // Several servers at once, each with its own connection: half send a run's replay, half the
  // same play renamed. Each round the database must keep exactly one of them.
  constexpr int kThreads = 6;
  constexpr int kRounds = 8;
  std::vector<TestRun> runs, renamed;
  for (int round = 0; round < kRounds; ++round) {
    runs.push_back(MakeRun(round, 100 * round));
    renamed.push_back(SamePlayRenamed(runs.back(), "OTHER"));
  }
  // Sized before the threads start: each thread appends only to its own inner vector, so no lock
  // is needed.
  std::vector<std::vector<RunStore::AddResult>> results(kThreads);
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Opened at once too: two servers starting on one new database migrate it once.
      start.arrive_and_wait();
      auto store = Open();
      for (int round = 0; round < kRounds; ++round) {
        const TestRun& run = t % 2 == 0 ? runs[round] : renamed[round];
        // Holds all six until everyone is ready for this round. Without it a fast thread would run
        // ahead and the adds would seldom collide. The barrier is reused, once for opening and
        // once per round.
        start.arrive_and_wait();
        results[t].push_back(store->Add(run.entry, run.replay));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::set<int64_t> ids;
    int added = 0;
    // Which version wins is up to timing, so the winner's hash is noted first and the losers are
    // judged against it in a second pass.
    std::string keptSha;
    for (int t = 0; t < kThreads; ++t) {
      const RunStore::AddResult& result = results[t][round];
      // A refused Add returns the entry it collided with, so all six answers must name one id.
      ids.insert(result.entry.id);
      if (result.outcome == RunStore::Outcome::Added) {
        ++added;
        keptSha = result.entry.replaySha256;
      }
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(ids.size(), 1u);
    for (int t = 0; t < kThreads; ++t) {
      const RunStore::AddResult& result = results[t][round];
      const TestRun& sent = t % 2 == 0 ? runs[round] : renamed[round];
      if (result.outcome == RunStore::Outcome::Added) continue;
      // If thread 0 wins, threads 2 and 4 sent the same bytes and get SameReplay, while 1, 3 and 5
      // sent the renamed play and get SamePlay.
      EXPECT_EQ(result.outcome, sent.entry.replaySha256 == keptSha ? RunStore::Outcome::SameReplay
                                                                   : RunStore::Outcome::SamePlay);
    }
  }
  auto store = Open();
  EXPECT_EQ(store->Count(), kRounds);
  EXPECT_EQ(store->Ranking(100, 0).size(), static_cast<size_t>(kRounds));
}

TEST_P(RunStoreContract, AReopenedStoreKeepsItsEntries) {
  TestRun run = MakeRun(1, 700);
  // The temporary store is destroyed at the end of this statement, so its connection is closed
  // before the next one opens.
  int64_t id = Open()->Add(run.entry, run.replay).entry.id;

  auto reopened = Open();
  EXPECT_EQ(reopened->Count(), 1);
  ASSERT_TRUE(reopened->Find(id));
  ExpectSameEntry(*reopened->Find(id), run.entry);
  EXPECT_EQ(reopened->ReplayBytes(id), run.replay);
  EXPECT_EQ(reopened->Add(run.entry, run.replay).outcome, RunStore::Outcome::SameReplay);
}

TEST_P(RunStoreContract, MigratesADatabaseOfTheFirstSchema) {
  // As the first release left it: entries and their bytes, no kept count and no index.
  TestRun low = MakeRun(1, 100), high = MakeRun(2, 900);
  std::string sql = std::string("CREATE TABLE schema_version (version INTEGER NOT NULL);") +
                    "INSERT INTO schema_version VALUES (1);" + database_->FirstSchemaStep();
  // Fixed test data as literals; the ids come out 1 and 2 on a new table on both engines.
  const bool sqlite = std::string(GetParam().name) == "Sqlite";
  int64_t id = 1;
  for (const TestRun* run : {&low, &high}) {
    std::string hex;
    // The byte must be unsigned: 0xff as a signed char would be negative and index outside the
    // digits. The high half goes first, so 0xff 0x80 becomes ff80.
    for (unsigned char byte : run->replay) {
      hex += "0123456789abcdef"[byte >> 4];
      hex += "0123456789abcdef"[byte & 15];
    }
    const BoardEntry& e = run->entry;
    // The texts go in unescaped, which works only because MakeRun's default values hold no quotes.
    sql +=
        "INSERT INTO entries (score, code, name, stamp, replay_sha256, play_key, "
        "submitted_at) VALUES (" +
        std::to_string(e.score) + ", '" + e.code + "', '" + e.name + "', '" + e.stamp + "', '" +
        e.replaySha256 + "', '" + e.playKey + "', " + std::to_string(e.submittedAt) +
        "); INSERT INTO replays (entry_id, bytes) VALUES (" + std::to_string(id++) + ", " +
        (sqlite ? "X'" + hex + "'" : "'\\x" + hex + "'::bytea") + ");";
  }
  database_->Execute(sql);

  auto store = Open();
  // The old schema kept no count, so the migration has to work it out from the rows already there.
  EXPECT_EQ(store->Count(), 2);
  std::vector<BoardEntry> ranking = store->Ranking(10, 0);
  ASSERT_EQ(ranking.size(), 2u);
  ExpectSameEntry(ranking[0], high.entry);
  EXPECT_EQ(store->ReplayBytes(ranking[1].id), low.replay);

  TestRun more = MakeRun(3, 500);
  // 500 falls between the migrated 900 and 100, so old and new entries must be ranked together.
  EXPECT_EQ(store->Add(more.entry, more.replay).entry.rank, 2);
  EXPECT_EQ(store->Add(low.entry, low.replay).outcome, RunStore::Outcome::SameReplay);
  EXPECT_EQ(store->Count(), 3);
}

TEST_P(RunStoreContract, RefusesADatabaseOfANewerSchema) {
  // Opening once creates the schema and its version row, and the store is closed again before that
  // row is changed.
  Open().reset();
  database_->Execute("UPDATE schema_version SET version = " + std::to_string(kSchemaVersion + 1));
  EXPECT_THROW(Open(), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Engines, RunStoreContract,
                         testing::Values(Engine{"Sqlite", NewSqliteTestDatabase},
                                         Engine{"Postgres", NewPostgresTestDatabase}),
                         [](const testing::TestParamInfo<Engine>& info) {
                           // Test names may hold only letters, digits and underscores, so an
                           // engine's name must too.
                           return std::string(info.param.name);
                         });

// Needs no test database, so it runs even where an engine is skipped. A malformed or unknown
// address is the caller's mistake; a well-formed one that cannot be opened is StoreUnavailable.
TEST(OpenRunStore, TellsAWrongAddressFromAStoreThatCannotBeReached) {
  for (const char* where : {"", "sqlite:", "board.sqlite3", "mysql://localhost/board"}) {
    SCOPED_TRACE(where);
    EXPECT_THROW(OpenRunStore(where), std::invalid_argument);
  }
  // Neither address depends on the machine: /proc takes no new folders, even from root, and a host
  // beginning with a slash is a socket folder, so no network is involved.
  for (const char* where : {"sqlite:/proc/no-such-folder/board.sqlite3",
                            "postgresql://drovik@/drovik?host=/nonexistent-drovik-socket-folder"}) {
    SCOPED_TRACE(where);
    EXPECT_THROW(OpenRunStore(where), StoreUnavailable);
  }
}

}  // namespace
}  // namespace drovik
