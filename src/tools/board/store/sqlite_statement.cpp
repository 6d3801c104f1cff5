/*
 * Wraps prepared statements so that each run goes through a short-lived Use, and turns SQLite
 * result codes into the store's exceptions. The text is prepared once; a Use then resets the
 * statement, takes its bindings, steps it and reads columns from the current row. Column reads
 * have meaning only after Step has returned true. Uses of one statement share its cursor and
 * bindings, so they must not overlap.
 */
#include "tools/board/store/sqlite_statement.h"

#include <sqlite3.h>

#include <stdexcept>

#include "tools/board/run_store.h"

namespace drovik {

// The low byte of an extended result code is its primary code: SQLITE_CONSTRAINT_CHECK is 275, and
// 275 & 0xff is 19, SQLITE_CONSTRAINT. The tests below therefore hold with extended codes on or
// off.
void ThrowSqliteError(sqlite3* db, int code, std::string_view what) {
  std::string message = std::string(what) + ": " + sqlite3_errstr(code);
  if (db != nullptr) message += std::string(" (") + sqlite3_errmsg(db) + ")";
  // A broken rule of the schema (an empty replay, a missing key) is the caller's fault; a
  // uniqueness conflict never gets here, the store asks for it with ON CONFLICT.
  if ((code & 0xff) == SQLITE_CONSTRAINT || (code & 0xff) == SQLITE_TOOBIG ||
      (code & 0xff) == SQLITE_MISMATCH || (code & 0xff) == SQLITE_RANGE) {
    throw std::invalid_argument(message);
  }
  throw StoreUnavailable(message);
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
  // A failed prepare leaves statement_ null, so the throw leaks nothing although the destructor
  // will not run.
  int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
  if (code != SQLITE_OK) ThrowSqliteError(db, code, std::string("preparing ") + sql);
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

SqliteStatement::Use::Use(SqliteStatement& statement) : statement_(statement) {
  // Reset comes first because SQLite refuses to bind to a statement still in the middle of a run.
  // Its result is ignored: it only repeats the error of the last step.
  sqlite3_reset(statement_.statement_);
  sqlite3_clear_bindings(statement_.statement_);
}

SqliteStatement::Use::~Use() {
  sqlite3_reset(statement_.statement_);
}

SqliteStatement::Use& SqliteStatement::Use::Bind(int index, int64_t value) {
  int code = sqlite3_bind_int64(statement_.statement_, index, value);
  if (code != SQLITE_OK) ThrowSqliteError(statement_.db_, code, "binding a number");
  return *this;
}

SqliteStatement::Use& SqliteStatement::Use::BindText(int index, std::string_view text) {
  int code = sqlite3_bind_text64(statement_.statement_, index, text.data(), text.size(),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
  if (code != SQLITE_OK) ThrowSqliteError(statement_.db_, code, "binding a text");
  return *this;
}

SqliteStatement::Use& SqliteStatement::Use::BindBlob(int index, std::string_view bytes) {
  // A zero-length blob still binds as a blob (not NULL): the schema's check refuses it by its
  // length, which is the message a caller should see.
  static constexpr char kNoBytes = 0;
  const char* data = bytes.empty() ? &kNoBytes : bytes.data();
  int code =
      sqlite3_bind_blob64(statement_.statement_, index, data, bytes.size(), SQLITE_TRANSIENT);
  if (code != SQLITE_OK) ThrowSqliteError(statement_.db_, code, "binding bytes");
  return *this;
}

bool SqliteStatement::Use::Step() {
  int code = sqlite3_step(statement_.statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // The message carries the SQL with its ?1 placeholders, not the bound values.
  ThrowSqliteError(statement_.db_, code, sqlite3_sql(statement_.statement_));
}

void SqliteStatement::Use::Run() {
  while (Step()) {
  }
}

int64_t SqliteStatement::Use::Int64(int column) const {
  return sqlite3_column_int64(statement_.statement_, column);
}

std::string SqliteStatement::Use::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_.statement_, column);
  // The size is asked for after the text, since fetching the text may convert the value and change
  // its length.
  int size = sqlite3_column_bytes(statement_.statement_, column);
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

std::string SqliteStatement::Use::Blob(int column) const {
  const void* bytes = sqlite3_column_blob(statement_.statement_, column);
  int size = sqlite3_column_bytes(statement_.statement_, column);
  return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
}

}  // namespace drovik
