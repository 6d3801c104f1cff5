#include <stdexcept>

#include "tools/board/run_store.h"
#include "tools/board/store/postgres_run_store.h"
#include "tools/board/store/sqlite_run_store.h"

namespace drovik {

// Picks the store by the prefix of the text. A bare "sqlite:" with no path matches neither kind
// and ends in the exception.
std::unique_ptr<RunStore> OpenRunStore(const std::string& where) {
  constexpr std::string_view kSqlite = "sqlite:";
  std::string_view text = where;
  if (text.starts_with(kSqlite) && text.size() > kSqlite.size()) {
    // SQLite gets only what follows the prefix, so "sqlite:runs.db" opens "runs.db"; PostgreSQL
    // below gets the whole URL, scheme included.
    return std::make_unique<SqliteRunStore>(std::string(text.substr(kSqlite.size())));
  }
  // libpq takes both spellings of the scheme.
  if (text.starts_with("postgresql://") || text.starts_with("postgres://")) {
    return std::make_unique<PostgresRunStore>(where);
  }
  throw std::invalid_argument("a store is \"sqlite:PATH\" or a \"postgresql://\" URL, not \"" +
                              where + "\"");
}

}  // namespace drovik
