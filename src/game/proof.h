// What a replay proves: its run played again by the game's own rules, and the result that play
// gives, set against what the file claims. Whatever shows a result from a replay (the scores
// tool, the ranking server) takes it from here, so that every reader refuses the same files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/replay_run.h"
#include "replay/replay_file.h"
#include "replay/sha256.h"

namespace drovik {

struct Proof {
  enum class Verdict {
    Proven,      // the run, played again, ends on every result the file claims
    NotProven,   // it plays, but not to what the file claims (`reason` says where)
    Unfinished,  // it plays, but no run in it reaches its game over
    Damaged,     // it cannot be played at all (`reason` says why)
  } verdict = Verdict::Damaged;
  // For the submitter, in a few words: why the file is refused. Empty when proven.
  std::string reason;
  // What the file claims; none when it could not be read.
  std::optional<ReplayFile> claimed;
  // What playing it again gave; meaningful unless damaged.
  ReplayedRun replayed;
  // What the run shows, as the replay gave it: its score and password, and for a run the table
  // took, the name as the name box gave it and the stamp as the clock read at its game over
  // (both empty otherwise). A proven file claims exactly these.
  int32_t score() const { return replayed.finalScore; }
  const std::string& code() const { return replayed.scoreCode; }
  std::string name;
  std::string stamp;
  // The run's identity, whoever's name and whatever stamp it carries: what of the state at Start
  // the play depends on and what the play did up to the hit (ReplayedRun::playTrail), so that a
  // run renamed, or re-encoded with input that changes nothing played, keeps the same key.
  // Set for every run that finishes.
  Sha256Digest playKey{};
  // The play time the recording covers, from its first tick reading to its last.
  double playSeconds = 0;

  bool proven() const { return verdict == Verdict::Proven; }
};

Proof ProveReplay(std::string_view bytes);

}  // namespace drovik
