#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <pqxx/pqxx>
#include <stdexcept>

#include "test_database.h"
#include "tools/board/store/schema.h"

namespace drovik {
namespace {

// The server ctest started for these tests (scripts/private-postgres), told by the folder it
// wrote its URL into; its database "drovik" is only used to make each test a database of its own.
std::string ServerUrl(std::string& whyNot) {
  const char* state = std::getenv("DROVIK_TEST_POSTGRES_STATE");
  if (state == nullptr) {
    whyNot = "DROVIK_TEST_POSTGRES_STATE is not set (ctest sets it when it starts PostgreSQL)";
    return {};
  }
  std::ifstream file(std::string(state) + "/url");
  std::string url;
  if (!std::getline(file, url) || url.empty()) {
    whyNot = std::string("no private PostgreSQL was started: ") + state + "/url is missing";
  }
  return url;
}

// The URL with another database in place of the one it names.
std::string WithDatabase(const std::string& url, const std::string& database) {
  size_t path = url.find('/', url.find("://") + 3);
  size_t query = url.find('?', path);
  return url.substr(0, path + 1) + database + (query == std::string::npos ? "" : url.substr(query));
}

class PostgresTestDatabase final : public TestDatabase {
 public:
  explicit PostgresTestDatabase(std::string serverUrl) : serverUrl_(std::move(serverUrl)) {
    static std::atomic<int> made{0};
    database_ = "board_test_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    pqxx::connection admin(serverUrl_);
    pqxx::nontransaction work(admin);
    work.exec("DROP DATABASE IF EXISTS " + database_);
    work.exec("CREATE DATABASE " + database_);
  }
  ~PostgresTestDatabase() override {
    try {
      pqxx::connection admin(serverUrl_);
      pqxx::nontransaction work(admin);
      work.exec("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    } catch (const std::exception&) {
      // The server is stopped with its folder at the end of the run anyway.
    }
  }

  std::string Where() const override { return WithDatabase(serverUrl_, database_); }

  void Execute(const std::string& sql) override {
    pqxx::connection connection(Where());
    pqxx::work work(connection);
    work.exec(sql);
    work.commit();
  }

  const char* FirstSchemaStep() const override { return kPostgresMigrations[0]; }

 private:
  std::string serverUrl_;
  std::string database_;
};

}  // namespace

std::unique_ptr<TestDatabase> NewPostgresTestDatabase(std::string& whyNot) {
  std::string url = ServerUrl(whyNot);
  if (url.empty()) return nullptr;
  return std::make_unique<PostgresTestDatabase>(url);
}

}  // namespace drovik
