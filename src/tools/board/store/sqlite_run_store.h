// The embedded store: one SQLite file, created with its folder on first open. Safe to share
// between threads (calls take turns on one connection) and between processes (each write is one
// immediate transaction; readers never wait for writers in WAL mode).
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

  void Execute(const char* sql);
  void Migrate();
  std::optional<BoardEntry> FindBy(SqliteStatement& query, std::string_view key);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
};

}  // namespace drovik
