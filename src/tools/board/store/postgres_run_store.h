// The store for a community that outgrows one machine: PostgreSQL, shared by any number of
// drovik-board processes. A lost connection (the server restarting, the network) fails only the
// call it happens in, as StoreUnavailable; the next call connects again, so a server recovers
// without being restarted itself. Safe to share between threads: writes take turns on one
// connection and reads share a few others, so that reading the ranking never waits behind a
// submission, nor, with a few readers at once, behind each other.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <pqxx/connection>
#include <string>

#include "tools/board/run_store.h"

namespace drovik {

class PostgresRunStore final : public RunStore {
 public:
  // Connects and migrates the schema; throws StoreUnavailable when the server cannot be reached,
  // std::invalid_argument when a newer drovik-board migrated it.
  explicit PostgresRunStore(std::string url);
  ~PostgresRunStore() override;

  AddResult Add(const BoardEntry& entry, std::string_view replay) override;
  std::optional<BoardEntry> Find(int64_t id) override;
  std::optional<std::string> ReplayBytes(int64_t id) override;
  std::vector<BoardEntry> Ranking(int64_t limit, int64_t offset) override;
  int64_t Count() override;

 private:
  struct Link {
    std::mutex mutex;
    std::unique_ptr<pqxx::connection> connection;
  };
  // Runs `work` on the link's connection, connecting first when there is none; turns the
  // library's failures into the store's exceptions and drops a connection that failed.
  void WithConnection(Link& link, const std::function<void(pqxx::connection&)>& work);

  // The next reader's link, in turn; each connects when first used.
  Link& Reader();

  std::string url_;
  Link writer_;
  std::array<Link, 4> readers_;
  std::atomic<size_t> nextReader_{0};
};

}  // namespace drovik
