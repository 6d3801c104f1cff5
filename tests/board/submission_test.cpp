// SubmitReplay: only a proven run is stored, each replay's bytes and each play once, and every
// refusal carries its status and its reason.
#include "tools/board/submission.h"

#include <gtest/gtest.h>

#include "board/recorded_run.h"
#include "replay/sha256.h"
#include "support/memory_run_store.h"

namespace drovik::test {
namespace {

// Calls SubmitReplay directly on a store in memory, without a server in between. The first test
// stores one run and then submits variants of it, which are judged against that entry, so the
// order matters: the repeats are recognised only because the original is already there. A
// different play follows to check ranking, and the second test covers a store that fails and comes
// back.
TEST(SubmissionTest, StoresEachProvenRunOnceAndRefusesTheRestWithTheirReasons) {
  MemoryRunStore store;
  const std::string run = RecordedRun();
  const DecodedReplay claimed = DecodeReplay(run);
  ASSERT_TRUE(claimed.replay);

  const Submission first = SubmitReplay(store, run);
  ASSERT_EQ(first.status, 201) << first.reason;
  ASSERT_TRUE(first.entry);
  EXPECT_EQ(first.entry->score, claimed.replay->finalScore);
  EXPECT_EQ(first.entry->code, claimed.replay->scoreCode);
  EXPECT_EQ(first.entry->name, "Tester");
  EXPECT_EQ(first.entry->stamp, claimed.replay->stamp);
  EXPECT_EQ(first.entry->replaySha256, HexDigest(Sha256Of(run)));
  EXPECT_EQ(first.entry->rank, 1);
  EXPECT_EQ(store.ReplayBytes(first.entry->id), run);

  struct Case {
    const char* what;
    std::string bytes;
    int status;
    Refusal refusal;
    std::string says;
  };
  // Recording again under another name or date gives a consistent file of the same play, hence
  // 409. Writing a new name into the finished file leaves the rest as made for "Tester", hence
  // 422. Halving the ticks keeps the file readable but ends the play before game over, while
  // halving the bytes makes it undecodable.
  const std::vector<Case> cases = {
      {"the same bytes again", run, 200, Refusal::None, ""},
      {"the same play under another name", RecordedRun({.name = "Someone"}), 409, Refusal::SamePlay,
       "entry " + std::to_string(first.entry->id)},
      {"the same play with another stamp", RecordedRun({.now = "2027/01/01 00:00:00"}), 409,
       Refusal::SamePlay, "entry " + std::to_string(first.entry->id)},
      {"a raised score", EditedRun(run, [](ReplayFile& r) { r.finalScore += 100; }), 422,
       Refusal::NotProven, "does not prove"},
      {"a changed name", EditedRun(run, [](ReplayFile& r) { r.name = "Champion"; }), 422,
       Refusal::NotProven, "does not prove"},
      {"another password", EditedRun(run, [](ReplayFile& r) { r.scoreCode = "AAAAAAAA"; }), 422,
       Refusal::NotProven, "does not prove"},
      {"a recording that stops before the hit",
       EditedRun(run, [](ReplayFile& r) { r.input.ticks.resize(r.input.ticks.size() / 2); }), 422,
       Refusal::Unfinished, "no finished run"},
      {"half a file", run.substr(0, run.size() / 2), 422, Refusal::Damaged, "damaged"},
      {"a file past the bound", std::string(kMaxSubmittedBytes + 1, 'x'), 413, Refusal::TooLarge,
       "larger than"},
  };
  for (const Case& c : cases) {
    const Submission s = SubmitReplay(store, c.bytes);
    EXPECT_EQ(s.status, c.status) << c.what << ": " << s.reason;
    EXPECT_EQ(s.refusal, c.refusal) << c.what;
    EXPECT_NE(s.reason.find(c.says), std::string::npos) << c.what << ": " << s.reason;
    // Both answers point to the entry already stored, so the sender learns which one it is.
    if (s.status == 200 || s.status == 409) {
      ASSERT_TRUE(s.entry) << c.what;
      EXPECT_EQ(s.entry->id, first.entry->id) << c.what;
    }
  }
  EXPECT_EQ(store.Count(), 1);

  // Another play goes in beside it, ranked by its proven score.
  const Submission other = SubmitReplay(store, RecordedRun({.path = 5}));
  ASSERT_EQ(other.status, 201) << other.reason;
  // The scores come from the play and are not fixed here, so the expected rank is worked out: a
  // higher score takes 1, while a lower or equal one gets 2, behind the earlier entry.
  EXPECT_EQ(other.entry->rank, other.entry->score > first.entry->score ? 1 : 2);
  EXPECT_EQ(store.Count(), 2);
}

TEST(SubmissionTest, AnUnreachableStoreIsTriedAgainLaterNotRefused) {
  MemoryRunStore store;
  store.unavailable = true;
  const Submission s = SubmitReplay(store, RecordedRun());
  EXPECT_EQ(s.status, 503);
  EXPECT_EQ(s.refusal, Refusal::StoreUnavailable);
  store.unavailable = false;
  // 201 also shows that the failed attempt left nothing behind, since a stored copy would have
  // given 200.
  EXPECT_EQ(SubmitReplay(store, RecordedRun()).status, 201);
}

}  // namespace
}  // namespace drovik::test
