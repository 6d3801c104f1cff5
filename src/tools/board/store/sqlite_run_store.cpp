#include "tools/board/store/sqlite_run_store.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "tools/board/store/schema.h"
#include "tools/board/store/stored_text.h"

namespace drovik {
namespace {

// Long enough to outwait another process's write (a few milliseconds each), short enough that a
// stuck writer shows as an unavailable store rather than a hung request.
constexpr int kBusyTimeoutMs = 5000;

BoardEntry EntryOf(const SqliteStatement::Use& row) {
  BoardEntry entry;
  entry.id = row.Int64(0);
  entry.score = static_cast<int32_t>(row.Int64(1));
  entry.code = row.Text(2);
  entry.name = row.Text(3);
  entry.stamp = row.Text(4);
  entry.replaySha256 = row.Text(5);
  entry.playKey = row.Text(6);
  entry.submittedAt = row.Int64(7);
  return entry;
}

std::optional<BoardEntry> EntryWithRank(SqliteStatement::Use& use) {
  if (!use.Step()) return std::nullopt;
  BoardEntry entry = EntryOf(use);
  entry.rank = use.Int64(8);
  return entry;
}

std::string WithRank(const char* key) {
  return std::string(kSelectEntryWithRank) + key + " = ?1";
}

// Rolls back whatever the scope began and did not commit, so that an exception leaves nothing of
// a half-done Add behind and the connection ready for the next call.
class RollbackUnlessCommitted {
 public:
  explicit RollbackUnlessCommitted(sqlite3* db) : db_(db) {}
  ~RollbackUnlessCommitted() {
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  RollbackUnlessCommitted(const RollbackUnlessCommitted&) = delete;
  RollbackUnlessCommitted& operator=(const RollbackUnlessCommitted&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace

struct SqliteRunStore::Statements {
  explicit Statements(sqlite3* db)
      : begin(db, "BEGIN IMMEDIATE"),
        commit(db, "COMMIT"),
        insertEntry(db,
                    "INSERT INTO entries (score, code, name, stamp, replay_sha256, play_key, "
                    "submitted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                    "ON CONFLICT DO NOTHING RETURNING id"),
        insertReplay(db, "INSERT INTO replays (entry_id, bytes) VALUES (?1, ?2)"),
        countOneMore(db, "UPDATE entry_count SET n = n + 1"),
        findById(db, WithRank("id").c_str()),
        findBySha(db, WithRank("replay_sha256").c_str()),
        findByPlay(db, WithRank("play_key").c_str()),
        replayBytes(db, "SELECT bytes FROM replays WHERE entry_id = ?1"),
        ranking(db, (std::string("SELECT ") + kEntryColumns +
                     " FROM entries ORDER BY score DESC, id LIMIT ?1 OFFSET ?2")
                        .c_str()),
        count(db, "SELECT n FROM entry_count") {}

  SqliteStatement begin, commit, insertEntry, insertReplay, countOneMore, findById, findBySha,
      findByPlay, replayBytes, ranking, count;
};

SqliteRunStore::SqliteRunStore(const std::filesystem::path& file) {
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    throw StoreUnavailable("cannot create " + file.parent_path().string() + ": " + error.message());
  }
  try {
    Open(writer_, file);
    Migrate(writer_.db);
    writer_.statements = std::make_unique<Statements>(writer_.db);
    Open(reader_, file);
    reader_.statements = std::make_unique<Statements>(reader_.db);
  } catch (...) {
    Close(reader_);
    Close(writer_);
    throw;
  }
}

SqliteRunStore::~SqliteRunStore() {
  Close(reader_);
  Close(writer_);
}

void SqliteRunStore::Open(Link& link, const std::filesystem::path& file) {
  int code =
      sqlite3_open_v2(file.c_str(), &link.db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) ThrowSqliteError(link.db, code, "opening " + file.string());
  sqlite3_extended_result_codes(link.db, 1);
  sqlite3_busy_timeout(link.db, kBusyTimeoutMs);
  // WAL: readers of the ranking never wait for a submission, nor it for them. FULL: a commit
  // is on the disk before Add returns, so an entry the server answered 201 for survives even
  // a power cut, not only a killed process (NORMAL would be enough for that, but may lose the
  // last commits); one fsync is small beside the proof every submission costs.
  TurnToWal(link.db);
  Execute(link.db, "PRAGMA synchronous = FULL");
  Execute(link.db, "PRAGMA foreign_keys = ON");
}

void SqliteRunStore::TurnToWal(sqlite3* db) {
  // A new file turns to WAL in a write that starts as a read. When two servers open the file at
  // once, SQLite refuses one of them at once rather than let each wait for the other (the busy
  // timeout does not apply): that one tries again once the other is done.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    int code = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) return;
    if ((code & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > giveUp) {
      ThrowSqliteError(db, code, "turning the file to WAL mode");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void SqliteRunStore::Close(Link& link) {
  link.statements.reset();
  sqlite3_close_v2(link.db);
  link.db = nullptr;
}

void SqliteRunStore::Execute(sqlite3* db, const char* sql) {
  // Only for fixed texts (pragmas, the schema's steps): nothing from a request reaches this.
  int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) ThrowSqliteError(db, code, sql);
}

void SqliteRunStore::Migrate(sqlite3* db) {
  // One immediate transaction: two servers opening one new file at once migrate it once, and a
  // migration cut short leaves the older schema whole.
  RollbackUnlessCommitted rollback(db);
  Execute(db, "BEGIN IMMEDIATE");
  Execute(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  int64_t version = 0;
  {
    SqliteStatement read(db, "SELECT version FROM schema_version");
    SqliteStatement::Use use(read);
    if (use.Step()) {
      version = use.Int64(0);
    } else {
      Execute(db, "INSERT INTO schema_version (version) VALUES (0)");
    }
  }
  if (version > kSchemaVersion) {
    throw std::invalid_argument("the ranking's database has schema version " +
                                std::to_string(version) + ", newer than this program's " +
                                std::to_string(kSchemaVersion));
  }
  for (int64_t step = version; step < kSchemaVersion; ++step) {
    Execute(db, kSqliteMigrations[step]);
  }
  {
    SqliteStatement write(db, "UPDATE schema_version SET version = ?1");
    SqliteStatement::Use(write).Bind(1, kSchemaVersion).Run();
  }
  Execute(db, "COMMIT");
}

RunStore::AddResult SqliteRunStore::Add(const BoardEntry& entry, std::string_view replay) {
  CheckStorableTexts(entry);
  std::lock_guard lock(writer_.mutex);
  Statements& s = *writer_.statements;
  RollbackUnlessCommitted rollback(writer_.db);
  // Immediate: the write lock is taken before the first read, so two processes adding at once
  // take turns instead of both reading and one failing to upgrade.
  SqliteStatement::Use(s.begin).Run();
  int64_t submittedAt = entry.submittedAt != 0 ? entry.submittedAt : std::time(nullptr);
  std::optional<int64_t> id;
  {
    SqliteStatement::Use insert(s.insertEntry);
    insert.Bind(1, entry.score)
        .BindText(2, entry.code)
        .BindText(3, entry.name)
        .BindText(4, entry.stamp)
        .BindText(5, entry.replaySha256)
        .BindText(6, entry.playKey)
        .Bind(7, submittedAt);
    if (insert.Step()) id = insert.Int64(0);
    // RETURNING's row is written only once the statement runs to its end.
    insert.Run();
  }
  AddResult result;
  if (id) {
    SqliteStatement::Use(s.insertReplay).Bind(1, *id).BindBlob(2, replay).Run();
    SqliteStatement::Use(s.countOneMore).Run();
    result.outcome = Outcome::Added;
  } else if (auto same = FindBy(s.findBySha, entry.replaySha256)) {
    result = {Outcome::SameReplay, *same};
  } else if (auto copied = FindBy(s.findByPlay, entry.playKey)) {
    result = {Outcome::SamePlay, *copied};
  } else {
    throw StoreUnavailable("an entry conflicted with one that is no longer there");
  }
  SqliteStatement::Use(s.commit).Run();
  if (id) {
    // Read back after the commit for the rank; the entry is stored whatever this finds.
    SqliteStatement::Use find(s.findById);
    find.Bind(1, *id);
    result.entry = EntryWithRank(find).value_or(BoardEntry{});
  }
  return result;
}

std::optional<BoardEntry> SqliteRunStore::FindBy(SqliteStatement& query, std::string_view key) {
  SqliteStatement::Use use(query);
  use.BindText(1, key);
  return EntryWithRank(use);
}

std::optional<BoardEntry> SqliteRunStore::Find(int64_t id) {
  std::lock_guard lock(reader_.mutex);
  SqliteStatement::Use use(reader_.statements->findById);
  use.Bind(1, id);
  return EntryWithRank(use);
}

std::optional<std::string> SqliteRunStore::ReplayBytes(int64_t id) {
  std::lock_guard lock(reader_.mutex);
  SqliteStatement::Use use(reader_.statements->replayBytes);
  use.Bind(1, id);
  if (!use.Step()) return std::nullopt;
  return use.Blob(0);
}

std::vector<BoardEntry> SqliteRunStore::Ranking(int64_t limit, int64_t offset) {
  if (limit < 0 || offset < 0) throw std::invalid_argument("a negative limit or offset");
  std::lock_guard lock(reader_.mutex);
  std::vector<BoardEntry> entries;
  SqliteStatement::Use use(reader_.statements->ranking);
  use.Bind(1, limit).Bind(2, offset);
  while (use.Step()) {
    entries.push_back(EntryOf(use));
    entries.back().rank = offset + static_cast<int64_t>(entries.size());
  }
  return entries;
}

int64_t SqliteRunStore::Count() {
  std::lock_guard lock(reader_.mutex);
  SqliteStatement::Use use(reader_.statements->count);
  return use.Step() ? use.Int64(0) : 0;
}

}  // namespace drovik
