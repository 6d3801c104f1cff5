#include "tools/board/store/postgres_run_store.h"

#include <ctime>
#include <pqxx/pqxx>
#include <stdexcept>

#include "tools/board/store/schema.h"
#include "tools/board/store/stored_text.h"

namespace drovik {
namespace {

// Taken for the migration's transaction: two servers starting at once on a new database would
// otherwise both find no schema and both try to build it. Any fixed number; this one spells
// "Drov".
constexpr int64_t kMigrationLock = 0x44726f76;

std::string WithRank(const char* key) {
  return std::string(kSelectEntryWithRank) + key + " = $1";
}

BoardEntry EntryOf(const pqxx::row& row) {
  BoardEntry entry;
  entry.id = row[0].as<int64_t>();
  entry.score = row[1].as<int32_t>();
  entry.code = row[2].as<std::string>();
  entry.name = row[3].as<std::string>();
  entry.stamp = row[4].as<std::string>();
  entry.replaySha256 = row[5].as<std::string>();
  entry.playKey = row[6].as<std::string>();
  entry.submittedAt = row[7].as<int64_t>();
  return entry;
}

std::optional<BoardEntry> EntryWithRank(const pqxx::result& result) {
  if (result.empty()) return std::nullopt;
  BoardEntry entry = EntryOf(result[0]);
  entry.rank = result[0][8].as<int64_t>();
  return entry;
}

void Prepare(pqxx::connection& connection) {
  connection.prepare("insert_entry",
                     "INSERT INTO entries (score, code, name, stamp, replay_sha256, play_key, "
                     "submitted_at) VALUES ($1, $2, $3, $4, $5, $6, $7) "
                     "ON CONFLICT DO NOTHING RETURNING id");
  connection.prepare("insert_replay", "INSERT INTO replays (entry_id, bytes) VALUES ($1, $2)");
  connection.prepare("count_one_more", "UPDATE entry_count SET n = n + 1");
  connection.prepare("find_by_id", WithRank("id"));
  connection.prepare("find_by_sha", WithRank("replay_sha256"));
  connection.prepare("find_by_play", WithRank("play_key"));
  connection.prepare("replay_bytes", "SELECT bytes FROM replays WHERE entry_id = $1");
  connection.prepare("ranking", std::string("SELECT ") + kEntryColumns +
                                    " FROM entries ORDER BY score DESC, id LIMIT $1 OFFSET $2");
  connection.prepare("count", "SELECT n FROM entry_count");
}

void Migrate(pqxx::connection& connection) {
  pqxx::work work(connection, "migrate");
  work.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
  work.exec("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
  pqxx::result read = work.exec("SELECT version FROM schema_version");
  int64_t version = 0;
  if (read.empty()) {
    work.exec("INSERT INTO schema_version (version) VALUES (0)");
  } else {
    version = read[0][0].as<int64_t>();
  }
  if (version > kSchemaVersion) {
    throw std::invalid_argument("the ranking's database has schema version " +
                                std::to_string(version) + ", newer than this program's " +
                                std::to_string(kSchemaVersion));
  }
  for (int64_t step = version; step < kSchemaVersion; ++step) {
    work.exec(kPostgresMigrations[step]);
  }
  work.exec_params("UPDATE schema_version SET version = $1", kSchemaVersion);
  work.commit();
}

// SQLSTATE classes 22 (data exception: text that is not UTF-8, a NUL in a name) and 23 (a
// broken rule of the schema) are the caller's fault; trying again cannot help.
bool IsCallersFault(const pqxx::sql_error& error) {
  const std::string& state = error.sqlstate();
  return state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0;
}

}  // namespace

PostgresRunStore::PostgresRunStore(std::string url) : url_(std::move(url)) {
  WithConnection(writer_, [](pqxx::connection&) {});
  WithConnection(readers_[0], [](pqxx::connection&) {});
}

PostgresRunStore::Link& PostgresRunStore::Reader() {
  return readers_[nextReader_.fetch_add(1, std::memory_order_relaxed) % readers_.size()];
}

PostgresRunStore::~PostgresRunStore() = default;

void PostgresRunStore::WithConnection(Link& link,
                                      const std::function<void(pqxx::connection&)>& work) {
  std::lock_guard lock(link.mutex);
  try {
    if (!link.connection) {
      auto connection = std::make_unique<pqxx::connection>(url_);
      Migrate(*connection);
      Prepare(*connection);
      link.connection = std::move(connection);
    }
    work(*link.connection);
  } catch (const pqxx::sql_error& error) {
    if (IsCallersFault(error)) throw std::invalid_argument(error.what());
    // Anything else (the server shutting down, a serialization failure) may pass on a later
    // try, on a fresh connection in case this one is the trouble.
    link.connection.reset();
    throw StoreUnavailable(error.what());
  } catch (const pqxx::failure& error) {
    // A broken connection, or a commit whose outcome never came back: the entry may be stored
    // or not, and trying again answers which (the same replay is then found).
    link.connection.reset();
    throw StoreUnavailable(error.what());
  } catch (const std::exception& error) {
    // The library tells some failures of a connection the server dropped (reading its client
    // encoding) in plain exceptions: kept, that connection would fail every later call.
    if (link.connection && !link.connection->is_open()) {
      link.connection.reset();
      throw StoreUnavailable(error.what());
    }
    throw;
  }
}

RunStore::AddResult PostgresRunStore::Add(const BoardEntry& entry, std::string_view replay) {
  CheckStorableTexts(entry);
  AddResult result;
  int64_t submittedAt = entry.submittedAt != 0 ? entry.submittedAt : std::time(nullptr);
  WithConnection(writer_, [&](pqxx::connection& connection) {
    pqxx::work work(connection, "add");
    // Where another transaction is adding the same replay or play, ON CONFLICT waits for it to
    // end: then this one either inserts (the other rolled back) or sees its committed entry.
    pqxx::result inserted =
        work.exec_prepared("insert_entry", entry.score, entry.code, entry.name, entry.stamp,
                           entry.replaySha256, entry.playKey, submittedAt);
    if (!inserted.empty()) {
      int64_t id = inserted[0][0].as<int64_t>();
      work.exec_prepared("insert_replay", id, pqxx::binarystring(replay.data(), replay.size()));
      work.exec_prepared("count_one_more");
      result.outcome = Outcome::Added;
      result.entry = EntryWithRank(work.exec_prepared("find_by_id", id)).value_or(BoardEntry{});
    } else if (auto same = EntryWithRank(work.exec_prepared("find_by_sha", entry.replaySha256))) {
      result = {Outcome::SameReplay, *same};
    } else if (auto copied = EntryWithRank(work.exec_prepared("find_by_play", entry.playKey))) {
      result = {Outcome::SamePlay, *copied};
    } else {
      throw StoreUnavailable("an entry conflicted with one that is no longer there");
    }
    work.commit();
  });
  return result;
}

std::optional<BoardEntry> PostgresRunStore::Find(int64_t id) {
  std::optional<BoardEntry> entry;
  WithConnection(Reader(), [&](pqxx::connection& connection) {
    pqxx::nontransaction work(connection);
    entry = EntryWithRank(work.exec_prepared("find_by_id", id));
  });
  return entry;
}

std::optional<std::string> PostgresRunStore::ReplayBytes(int64_t id) {
  std::optional<std::string> bytes;
  WithConnection(Reader(), [&](pqxx::connection& connection) {
    pqxx::nontransaction work(connection);
    pqxx::result result = work.exec_prepared("replay_bytes", id);
    if (!result.empty()) bytes = pqxx::binarystring(result[0][0]).str();
  });
  return bytes;
}

std::vector<BoardEntry> PostgresRunStore::Ranking(int64_t limit, int64_t offset) {
  if (limit < 0 || offset < 0) throw std::invalid_argument("a negative limit or offset");
  std::vector<BoardEntry> entries;
  WithConnection(Reader(), [&](pqxx::connection& connection) {
    pqxx::nontransaction work(connection);
    pqxx::result result = work.exec_prepared("ranking", limit, offset);
    entries.clear();
    for (const pqxx::row& row : result) {
      entries.push_back(EntryOf(row));
      entries.back().rank = offset + static_cast<int64_t>(entries.size());
    }
  });
  return entries;
}

int64_t PostgresRunStore::Count() {
  int64_t count = 0;
  WithConnection(Reader(), [&](pqxx::connection& connection) {
    pqxx::nontransaction work(connection);
    pqxx::result result = work.exec_prepared("count");
    count = result.empty() ? 0 : result[0][0].as<int64_t>();
  });
  return count;
}

}  // namespace drovik
