// Any bytes as the body of a submission: SubmitReplay must answer with one of its statuses and
// store exactly what it says it stored. A stored entry is a proven run's: its bytes those sent,
// named by their SHA-256, its score the proof's, on the ranking; anything refused leaves the
// store as it was; the same bytes sent again are the same entry.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/proof.h"
#include "replay/sha256.h"
#include "support/memory_run_store.h"  // the board's tests' store
#include "tools/board/submission.h"

namespace drovik {
namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace
}  // namespace drovik

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace drovik;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  test::MemoryRunStore store;
  const Submission first = SubmitReplay(store, body);
  if (size > kMaxSubmittedBytes) Require(first.status == 413);
  if (first.status != 201) {
    Require(first.status == 413 || first.status == 422);
    Require(!first.reason.empty());
    Require(store.Count() == 0);
    return 0;
  }
  Require(first.entry.has_value() && first.reason.empty());
  const BoardEntry& entry = *first.entry;
  const Proof proof = ProveReplay(body);
  Require(proof.proven());
  Require(entry.score == proof.replayed.finalScore);
  Require(entry.replaySha256 == HexDigest(Sha256Of(body)));
  Require(entry.playKey == HexDigest(proof.playKey));
  Require(store.Count() == 1 && store.ReplayBytes(entry.id) == std::string(body));
  Require(store.Find(entry.id).has_value());
  const std::vector<BoardEntry> ranking = store.Ranking(10, 0);
  Require(ranking.size() == 1 && ranking[0].id == entry.id && entry.rank == 1);

  const Submission again = SubmitReplay(store, body);
  Require(again.status == 200 && again.entry && again.entry->id == entry.id);
  Require(store.Count() == 1);
  return 0;
}
