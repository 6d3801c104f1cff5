// A store used by one thread at a time: the server's request threads and provers share one store,
// whose connection is not theirs to use at once.
#pragma once

#include <mutex>

#include "tools/board/run_store.h"

namespace drovik {

class SerializedRunStore final : public RunStore {
 public:
  explicit SerializedRunStore(RunStore& store) : store_(store) {}

  AddResult Add(const BoardEntry& entry, std::string_view replay) override;
  std::optional<BoardEntry> Find(int64_t id) override;
  std::optional<std::string> ReplayBytes(int64_t id) override;
  std::vector<BoardEntry> Ranking(int64_t limit, int64_t offset) override;
  int64_t Count() override;

 private:
  RunStore& store_;
  std::mutex mutex_;
};

}  // namespace drovik
