// One prepared SQLite statement. Values are only ever bound, never written into the SQL, so a
// name is data whatever characters it holds. Every use resets the statement when it ends, so
// no half-read query keeps a read transaction open behind the store's back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace drovik {

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binds from 1, as SQLite counts; the statement is reset and its bindings cleared first.
  class Use {
   public:
    explicit Use(SqliteStatement& statement);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    Use& Bind(int index, int64_t value);
    Use& BindText(int index, std::string_view text);
    Use& BindBlob(int index, std::string_view bytes);
    // True while a row is ready to read.
    bool Step();
    // Runs a statement that returns no row.
    void Run();

    int64_t Int64(int column) const;
    std::string Text(int column) const;
    std::string Blob(int column) const;

   private:
    SqliteStatement& statement_;
  };

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Turns a failed SQLite call into the store's exceptions: StoreUnavailable when the database is
// busy, locked, full or unreadable (the request may be tried again); std::invalid_argument when
// the data broke a rule of the schema.
[[noreturn]] void ThrowSqliteError(sqlite3* db, int code, std::string_view what);

}  // namespace drovik
