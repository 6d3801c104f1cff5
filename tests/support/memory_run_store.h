// A ranking's store in memory, for the server's tests: the same duties as the real stores (each
// replay's bytes and each play stored once, the ranking best first), a switch that makes it
// unreachable, and a hook each Add passes through so a test can hold a prover inside it.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include "tools/board/run_store.h"

namespace drovik::test {

class MemoryRunStore final : public RunStore {
 public:
  AddResult Add(const BoardEntry& entry, std::string_view replay) override {
    if (duringAdd) duringAdd();
    std::lock_guard lock(mutex_);
    Reachable();
    for (const Stored& s : stored_) {
      if (s.entry.replaySha256 == entry.replaySha256) return {Outcome::SameReplay, s.entry};
      if (s.entry.playKey == entry.playKey) return {Outcome::SamePlay, s.entry};
    }
    Stored added{entry, std::string(replay)};
    added.entry.id = static_cast<int64_t>(stored_.size()) + 1;
    stored_.push_back(added);
    return {Outcome::Added, added.entry};
  }
  std::optional<BoardEntry> Find(int64_t id) override {
    std::lock_guard lock(mutex_);
    Reachable();
    for (const BoardEntry& e : Ranked())
      if (e.id == id) return e;
    return std::nullopt;
  }
  std::optional<std::string> ReplayBytes(int64_t id) override {
    std::lock_guard lock(mutex_);
    Reachable();
    for (const Stored& s : stored_)
      if (s.entry.id == id) return s.bytes;
    return std::nullopt;
  }
  std::vector<BoardEntry> Ranking(int64_t limit, int64_t offset) override {
    std::lock_guard lock(mutex_);
    Reachable();
    std::vector<BoardEntry> all = Ranked();
    const auto from = std::min<size_t>(all.size(), static_cast<size_t>(offset));
    const auto to = std::min<size_t>(all.size(), from + static_cast<size_t>(limit));
    return {all.begin() + static_cast<ptrdiff_t>(from), all.begin() + static_cast<ptrdiff_t>(to)};
  }
  int64_t Count() override {
    std::lock_guard lock(mutex_);
    Reachable();
    return static_cast<int64_t>(stored_.size());
  }

  std::atomic<bool> unavailable = false;
  std::function<void()> duringAdd;

 private:
  struct Stored {
    BoardEntry entry;
    std::string bytes;
  };
  void Reachable() const {
    if (unavailable) throw StoreUnavailable("the test's store is switched off");
  }
  std::vector<BoardEntry> Ranked() const {
    std::vector<BoardEntry> all;
    for (const Stored& s : stored_) all.push_back(s.entry);
    std::stable_sort(all.begin(), all.end(), [](const BoardEntry& a, const BoardEntry& b) {
      return a.score != b.score ? a.score > b.score : a.submittedAt < b.submittedAt;
    });
    for (size_t i = 0; i < all.size(); ++i) all[i].rank = static_cast<int64_t>(i) + 1;
    return all;
  }

  std::mutex mutex_;
  std::vector<Stored> stored_;
};

}  // namespace drovik::test
