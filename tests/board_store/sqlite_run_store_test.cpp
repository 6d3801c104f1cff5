// What only the embedded store must show: its file, and that file surviving a killed server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "test_database.h"
#include "test_runs.h"
#include "tools/board/run_store.h"

namespace drovik {
namespace {

std::string FileOf(const TestDatabase& database) {
  return database.Where().substr(std::string("sqlite:").size());
}

// Asks the file itself, through a connection of the test's own.
std::string Query(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  std::string answer;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] != nullptr ? values[0] : "NULL";
          return 0;
        },
        &answer, nullptr);
  }
  sqlite3_close(db);
  return answer;
}

TEST(SqliteRunStore, CreatesItsFileAndFolderOnFirstOpenInWalMode) {
  std::string whyNot;
  auto database = NewSqliteTestDatabase(whyNot);
  ASSERT_FALSE(std::filesystem::exists(FileOf(*database)));
  OpenRunStore(database->Where()).reset();
  EXPECT_TRUE(std::filesystem::exists(FileOf(*database)));
  // WAL lasts in the file: any later connection, another server's too, reads beside writes.
  EXPECT_EQ(Query(FileOf(*database), "PRAGMA journal_mode"), "wal");
}

TEST(SqliteRunStore, OpensANewFileWhileAnotherServerIsWritingIt) {
  // Another server has just created the file and is in its first write. Turning the file to WAL
  // is a write that starts as a read, and SQLite refuses it at once rather than let the two
  // wait for each other: the store must try again once the other is done, not fail.
  std::string whyNot;
  auto database = NewSqliteTestDatabase(whyNot);
  const std::string file = FileOf(*database);
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  std::string failure;
  std::thread opener([&] {
    try {
      OpenRunStore(database->Where())->Count();
    } catch (const std::exception& error) {
      failure = error.what();
    }
  });
  // Long enough for the opener to be refused at least once before the other commits.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  opener.join();
  sqlite3_close(other);
  EXPECT_EQ(failure, "");
}

TEST(SqliteRunStore, ItsFileSurvivesAServerKilledWhileWriting) {
  std::string whyNot;
  auto database = NewSqliteTestDatabase(whyNot);
  OpenRunStore(database->Where()).reset();
  int reported[2];
  ASSERT_EQ(pipe(reported), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // A server adding runs as fast as it can, telling each stored id the moment Add returns.
    close(reported[0]);
    try {
      auto store = OpenRunStore(database->Where());
      for (int n = 0;; ++n) {
        TestRun run = MakeRun(n, n % 1000);
        run.replay.append(4096, static_cast<char>(n));  // pages enough to be caught mid-write
        run.entry.replaySha256 = HexDigest(Sha256Of(run.replay));
        int64_t id = store->Add(run.entry, run.replay).entry.id;
        if (write(reported[1], &id, sizeof id) != sizeof id) _exit(1);
      }
    } catch (...) {
      _exit(1);  // never back into the test's own process image
    }
  }
  close(reported[1]);
  std::set<int64_t> stored;
  int64_t id = 0;
  while (stored.size() < 40 && read(reported[0], &id, sizeof id) == sizeof id) stored.insert(id);
  kill(writer, SIGKILL);
  int status = 0;
  waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  while (read(reported[0], &id, sizeof id) == sizeof id) stored.insert(id);
  close(reported[0]);
  ASSERT_GE(stored.size(), 40u);

  const std::string file = FileOf(*database);
  EXPECT_EQ(Query(file, "PRAGMA integrity_check"), "ok");
  auto store = OpenRunStore(database->Where());
  for (int64_t storedId : stored) {
    std::optional<BoardEntry> entry = store->Find(storedId);
    ASSERT_TRUE(entry) << storedId;
    std::optional<std::string> bytes = store->ReplayBytes(storedId);
    ASSERT_TRUE(bytes) << storedId;
    EXPECT_EQ(HexDigest(Sha256Of(*bytes)), entry->replaySha256);
  }
  // Whole or nothing: every entry has its bytes, and the kept count is the entries'.
  std::string entries = Query(file, "SELECT count(*) FROM entries");
  EXPECT_EQ(Query(file, "SELECT count(*) FROM replays"), entries);
  EXPECT_EQ(std::to_string(store->Count()), entries);
}

}  // namespace
}  // namespace drovik
