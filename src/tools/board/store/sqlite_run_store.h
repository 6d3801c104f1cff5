// The embedded store: one SQLite file, created with its folder on first open. Safe to share
// between threads and between processes: each write is one immediate transaction; writes take
// turns on one connection and reads on another, so that reading the ranking never waits behind a
// submission's commit (WAL mode lets the two run at once).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "tools/board/run_store.h"
#include "tools/board/store/sqlite_statement.h"

struct sqlite3;

namespace drovik {

class SqliteRunStore final : public RunStore {
 public:
  // Throws StoreUnavailable when the file cannot be created or opened, std::invalid_argument
  // when a newer drovik-board wrote it.
  explicit SqliteRunStore(const std::filesystem::path& file);
  ~SqliteRunStore() override;

  AddResult Add(const BoardEntry& entry, std::string_view replay) override;
  std::optional<BoardEntry> Find(int64_t id) override;
  std::optional<std::string> ReplayBytes(int64_t id) override;
  std::vector<BoardEntry> Ranking(int64_t limit, int64_t offset) override;
  int64_t Count() override;

 private:
  struct Statements;
  struct Link {
    std::mutex mutex;
    sqlite3* db = nullptr;
    std::unique_ptr<Statements> statements;
  };

  static void Open(Link& link, const std::filesystem::path& file);
  static void Close(Link& link);
  static void TurnToWal(sqlite3* db);
  static void Execute(sqlite3* db, const char* sql);
  static void Migrate(sqlite3* db);
  static std::optional<BoardEntry> FindBy(SqliteStatement& query, std::string_view key);

  Link writer_;
  Link reader_;
};

}  // namespace drovik
