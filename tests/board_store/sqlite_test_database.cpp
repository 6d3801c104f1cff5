/*
 * Gives each test an SQLite file under a unique temporary folder, removed with the object. The
 * file and its parent folder do not exist until a store or Execute creates them, so a test can
 * watch the first open. Failed setup throws and leaves whyNot unset.
 */
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "test_database.h"
#include "tools/board/store/schema.h"

namespace drovik {
namespace {

class SqliteTestDatabase final : public TestDatabase {
 public:
  SqliteTestDatabase() {
    std::string folder = (std::filesystem::temp_directory_path() / "drovik-store.XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string.
    if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = folder;
  }
  ~SqliteTestDatabase() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // A folder that is not there yet: the store creates it.
  std::string Where() const override { return "sqlite:" + File().string(); }

  void Execute(const std::string& sql) override {
    std::filesystem::create_directories(File().parent_path());
    sqlite3* db = nullptr;
    int code = sqlite3_open(File().c_str(), &db);
    if (code == SQLITE_OK) code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    // Copied before closing, because SQLite's message belongs to the connection.
    std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    if (code != SQLITE_OK) throw std::runtime_error(message + " in " + sql);
  }

  const char* FirstSchemaStep() const override { return kSqliteMigrations[0]; }

  std::filesystem::path File() const { return folder_ / "board" / "board.sqlite3"; }

 private:
  std::filesystem::path folder_;
};

}  // namespace

std::unique_ptr<TestDatabase> NewSqliteTestDatabase(std::string&) {
  return std::make_unique<SqliteTestDatabase>();
}

}  // namespace drovik
