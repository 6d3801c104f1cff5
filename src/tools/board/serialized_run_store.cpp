/*
 * Passes each call on to the wrapped store under one mutex, held until the result is built, so a
 * slow call delays the others. The wrapped store is only referenced: it must outlive this object,
 * and calls made to it directly bypass the lock.
 */
#include "tools/board/serialized_run_store.h"

namespace drovik {

RunStore::AddResult SerializedRunStore::Add(const BoardEntry& entry, std::string_view replay) {
  std::lock_guard lock(mutex_);
  return store_.Add(entry, replay);
}

std::optional<BoardEntry> SerializedRunStore::Find(int64_t id) {
  std::lock_guard lock(mutex_);
  return store_.Find(id);
}

std::optional<std::string> SerializedRunStore::ReplayBytes(int64_t id) {
  std::lock_guard lock(mutex_);
  return store_.ReplayBytes(id);
}

std::vector<BoardEntry> SerializedRunStore::Ranking(int64_t limit, int64_t offset) {
  std::lock_guard lock(mutex_);
  return store_.Ranking(limit, offset);
}

int64_t SerializedRunStore::Count() {
  std::lock_guard lock(mutex_);
  return store_.Count();
}

}  // namespace drovik
