/*
 * Turns a submitted replay into a stored entry or a refusal with its HTTP status. SubmitReplay
 * checks the size, takes the time, has the replay proven and hands both to SubmitProven, which
 * builds the entry from the proof and maps the store's outcome to a status. SubmitProven does not
 * check the size itself, so a caller that proves the replay on its own calls RefuseUnread first.
 */
#include "tools/board/submission.h"

#include <chrono>

namespace drovik {

namespace {

Submission Refused(int status, Refusal refusal, std::string reason) {
  Submission s;
  s.status = status;
  s.refusal = refusal;
  s.reason = std::move(reason);
  return s;
}

Refusal RefusalOf(Proof::Verdict verdict) {
  switch (verdict) {
    case Proof::Verdict::Proven:
      return Refusal::None;
    case Proof::Verdict::NotProven:
      return Refusal::NotProven;
    case Proof::Verdict::Unfinished:
      return Refusal::Unfinished;
    case Proof::Verdict::Damaged:
      return Refusal::Damaged;
  }
  return Refusal::Damaged;
}

std::string NotProvenReason(const Proof& proof) {
  switch (proof.verdict) {
    case Proof::Verdict::Unfinished:
      return "it holds no finished run: " + proof.reason;
    case Proof::Verdict::Damaged:
      return "the replay is damaged: " + proof.reason;
    default:
      return "the replay does not prove what it claims: " + proof.reason;
  }
}

}  // namespace

std::optional<Submission> RefuseUnread(std::string_view replay) {
  if (replay.size() <= kMaxSubmittedBytes) return std::nullopt;
  return Refused(413, Refusal::TooLarge,
                 "the replay is larger than " + std::to_string(kMaxSubmittedBytes) + " bytes");
}

Submission SubmitProven(RunStore& store, std::string_view replay, const Proof& proof,
                        int64_t submittedAt) {
  if (!proof.proven() || !proof.claimed)
    return Refused(422, RefusalOf(proof.verdict), NotProvenReason(proof));

  // What is stored is what the play gave, which a proven file claims to the byte.
  BoardEntry entry;
  entry.score = proof.score();
  entry.code = proof.code();
  entry.name = proof.name;
  entry.stamp = proof.stamp;
  // The digest covers the file's bytes while the play key comes from the proof, so a run sent
  // again under another name has a new digest but can still meet its old play key.
  entry.replaySha256 = HexDigest(Sha256Of(replay));
  entry.playKey = HexDigest(proof.playKey);
  entry.submittedAt = submittedAt;
  try {
    RunStore::AddResult added = store.Add(entry, replay);
    // The rank is the board's at this moment, read back with the entry.
    std::optional<BoardEntry> read = store.Find(added.entry.id);
    Submission s;
    // If the second lookup finds nothing, the entry from Add stands in, so s.entry is set before
    // the 409 text reads its id.
    s.entry = read ? *read : added.entry;
    switch (added.outcome) {
      case RunStore::Outcome::Added:
        s.status = 201;
        break;
      case RunStore::Outcome::SameReplay:
        // Sending the same file twice is no refusal: the sender gets the entry already there.
        s.status = 200;
        break;
      case RunStore::Outcome::SamePlay:
        s.status = 409;
        s.refusal = Refusal::SamePlay;
        s.reason = "the same run is already on the board as entry " + std::to_string(s.entry->id) +
                   ", under another name or time stamp";
        break;
    }
    return s;
  } catch (const StoreUnavailable&) {
    // The exception's own message stays out of the answer. Other exceptions, such as
    // std::invalid_argument from Add, pass on to the caller.
    return Refused(503, Refusal::StoreUnavailable, "the ranking's database is unavailable");
  }
}

Submission SubmitReplay(RunStore& store, std::string_view replay) {
  if (std::optional<Submission> refused = RefuseUnread(replay)) return *refused;
  // Taken before the proof runs, so the entry's time does not depend on how long the proof takes.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return SubmitProven(store, replay, ProveReplay(replay), now);
}

}  // namespace drovik
