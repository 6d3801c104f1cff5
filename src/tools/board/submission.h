// One submitted replay, from the request's body to what the ranking stores: proven by the game's
// rules first, so that only the proven result is ever stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/proof.h"
#include "tools/board/run_store.h"

namespace drovik {

inline constexpr size_t kMaxSubmittedBytes = size_t{1} << 20;

// Why a submission was not stored, in classes an operator can count.
enum class Refusal {
  None,              // stored, or already there
  TooLarge,          // 413
  Damaged,           // 422: it cannot be played
  Unfinished,        // 422: no run in it reaches its game over
  NotProven,         // 422: it plays to another result than it claims
  SamePlay,          // 409: the same run is on the board under another name or stamp
  StoreUnavailable,  // 503: the database could not be reached; try again
  // The server's own, before any proof:
  RateLimited,  // 429: too many from one address
  QueueFull,    // 503: every prover busy and the queue full; try again
};

struct Submission {
  int status = 500;    // the HTTP status: 201 stored, 200 already there, 409/422 refused, 413, 503
  std::string reason;  // why it was refused, in a few words; empty when stored
  std::optional<BoardEntry> entry;  // stored or already there; for 409 the entry it copies
  Refusal refusal = Refusal::None;
};

Submission SubmitReplay(RunStore& store, std::string_view replay);
// The same once the replay has been proven (the server times the proof on its own); stamped as
// submitted at `submittedAt` (seconds since 1970, UTC).
Submission SubmitProven(RunStore& store, std::string_view replay, const Proof& proof,
                        int64_t submittedAt);
// The first answer a submission can have without playing it: 413 for a file over the bound.
std::optional<Submission> RefuseUnread(std::string_view replay);

}  // namespace drovik
