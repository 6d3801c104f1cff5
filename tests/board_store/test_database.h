// A fresh, empty database for one test, on one engine, with a side door for the raw SQL a test
// needs to build what an older drovik-board left behind.
#pragma once

#include <memory>
#include <string>

namespace drovik {

class TestDatabase {
 public:
  virtual ~TestDatabase() = default;
  // For OpenRunStore: each call of it opens one more connection to the same database.
  virtual std::string Where() const = 0;
  // Runs fixed SQL (several statements) outside any store.
  virtual void Execute(const std::string& sql) = 0;
  // The first schema's step on this engine, as the store ships it.
  virtual const char* FirstSchemaStep() const = 0;
};

// Empty when the engine cannot be used here: the reason is in `whyNot`.
std::unique_ptr<TestDatabase> NewSqliteTestDatabase(std::string& whyNot);
std::unique_ptr<TestDatabase> NewPostgresTestDatabase(std::string& whyNot);

}  // namespace drovik
