#include "game/proof.h"

#include "replay/replay_platform.h"

namespace drovik {

namespace {

double PlaySeconds(const ReplayInput& input) {
  if (input.ticks.size() < 2) return 0;
  return (input.ticks.back() - input.ticks.front()) / 1000.0;
}

// What the run's play is made of: its state at Start and the input the game takes from the
// window and the clock. The name box's answers and the date are left out: they give the name and
// the stamp, which do not change what was played.
Sha256Digest PlayKeyOf(const ReplayFile& replay) {
  ReplayFile play;
  play.gameState = replay.gameState;
  play.input.ticks = replay.input.ticks;
  play.input.events = replay.input.events;
  play.input.geometries = replay.input.geometries;
  play.input.lineHeights = replay.input.lineHeights;
  return Sha256Of(EncodeReplay(play));
}

}  // namespace

Proof ProveReplay(std::string_view bytes) {
  Proof proof;
  DecodedReplay decoded = DecodeReplay(bytes);
  if (!decoded.replay) {
    proof.reason = decoded.problem;
    return proof;
  }
  if (!PlayableField(decoded.replay->input)) {
    proof.reason = "its window is of no possible size";
    return proof;
  }
  proof.claimed = std::move(decoded.replay);
  const ReplayFile& replay = *proof.claimed;
  proof.playSeconds = PlaySeconds(replay.input);
  ReplayPlatform player(replay.input);
  proof.replayed = PlayRecordedRun(replay, player);
  switch (proof.replayed.status) {
    case ReplayedRun::Status::Damaged:
      proof.reason = "the game's state at Start cannot be read";
      return proof;
    case ReplayedRun::Status::RanOut:
      proof.verdict = Proof::Verdict::Unfinished;
      proof.reason = "the recording ends before the run does";
      return proof;
    case ReplayedRun::Status::Finished:
      break;
  }
  proof.playKey = PlayKeyOf(replay);
  if (proof.replayed.finalScore != replay.finalScore) {
    proof.verdict = Proof::Verdict::NotProven;
    proof.reason = "the run ends on " + std::to_string(proof.replayed.finalScore) +
                   ", not on the claimed " + std::to_string(replay.finalScore);
  } else if (proof.replayed.scoreCode != replay.scoreCode) {
    proof.verdict = Proof::Verdict::NotProven;
    proof.reason = "the run ends on another password than the one claimed";
  } else {
    proof.verdict = Proof::Verdict::Proven;
  }
  return proof;
}

}  // namespace drovik
