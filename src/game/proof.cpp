#include "game/proof.h"

#include "drawing/canvas.h"
#include "game/game_state.h"
#include "replay/byte_writer.h"
#include "replay/recorded_clock.h"
#include "replay/replay_platform.h"

namespace drovik {

namespace {

// What of the state at Start the play depends on: the random sequence, the field and the pixel
// the mark stands on. The table it starts from only decides the game over (the rank, the best),
// so a copy that edits a name in it is still the same play.
std::string PlayOfRunStart(const std::string& state) {
  const std::optional<RunStart> start = ReadRunStart(state);
  if (!start) return state;
  ByteWriter out;
  out.Fixed32(start->seed);
  out.Unsigned(start->draws);
  out.Signed(start->fieldWidth);
  out.Signed(start->fieldHeight);
  out.Signed(ToPixel(start->markX));
  out.Signed(ToPixel(start->markY));
  return out.Take();
}

// Where the game can have left the mark for a run to start from: at its first place, the field's
// corner, or where an earlier run's hold left it: between the lane's ends (2 pixels inside the
// field's left edge, 1 short of its right) on a row at least 40 pixels above the field's bottom,
// as every lane is whatever stands above the field, and below the rows where obstacles appear.
// A mark anywhere else, out of every obstacle's way, would survive a run with no input at all.
bool PossibleMarkAtStart(const RunStart& start) {
  if (start.markX == 0 && start.markY == 0) return true;
  constexpr int32_t kLaneInsetPx = 2, kLaneAboveBottomPx = 40, kBelowObstaclesPx = 20;
  return start.markX >= kLaneInsetPx && start.markX <= start.fieldWidth - 1 &&
         start.markY >= kBelowObstaclesPx && start.markY <= start.fieldHeight - kLaneAboveBottomPx;
}

// The run's identity: where its play starts and what the play did (ReplayedRun::playTrail). The
// game over comes after, so the name and the stamp are no part of it.
Sha256Digest PlayKeyOf(const ReplayFile& replay, const ReplayedRun& again) {
  Sha256 key;
  key.Add(PlayOfRunStart(replay.gameState));
  key.Add(std::string_view(reinterpret_cast<const char*>(again.playTrail.data()),
                           again.playTrail.size()));
  return key.Finish();
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// Where the claimed result differs from the replayed one, in the board's terms; empty when it
// does not.
std::string Difference(const ReplayFile& claimed, const ReplayedRun& again) {
  if (again.finalScore != claimed.finalScore)
    return "the run ends on " + std::to_string(again.finalScore) + ", not on the claimed " +
           std::to_string(claimed.finalScore);
  if (again.scoreCode != claimed.scoreCode)
    return "the run ends on another password than the one claimed";
  if (again.name != claimed.name)
    return again.name.empty() ? "the run takes no place in the table, so it has no name"
                              : "the name box gave " + Quoted(again.name) + ", not the claimed " +
                                    Quoted(claimed.name);
  if (again.stamp != claimed.stamp)
    return again.stamp.empty() ? "the run takes no place in the table, so it has no date"
                               : "the clock read " + Quoted(again.stamp) +
                                     " at game over, not the claimed " + Quoted(claimed.stamp);
  if (again.rank != 0 && !(again.table.at(again.rank) ==
                           HighScoreEntry{claimed.finalScore, claimed.stamp, claimed.name}))
    return "the table the run leaves does not hold the claimed entry";
  return {};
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
    proof.reason = "its window is of a size the game never opens";
    return proof;
  }
  proof.claimed = std::move(decoded.replay);
  const ReplayFile& replay = *proof.claimed;
  // Checked before a step is played: what the replay costs is bounded by the play it claims.
  const RecordedClock clock = ReadRecordedClock(replay.input.ticks);
  proof.playSeconds = static_cast<double>(clock.playMs) / 1000.0;
  if (!clock.impossible.empty()) {
    proof.reason = clock.impossible;
    return proof;
  }
  if (const std::optional<RunStart> start = ReadRunStart(replay.gameState);
      start && !PossibleMarkAtStart(*start)) {
    proof.reason = "its run starts with the mark where no game leaves it";
    return proof;
  }
  ReplayPlatform player(replay.input);
  proof.replayed = PlayRecordedRun(replay, player);
  const ReplayedRun& again = proof.replayed;
  switch (again.status) {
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
  proof.playKey = PlayKeyOf(replay, again);
  proof.name = again.name;
  proof.stamp = again.stamp;
  proof.verdict = Proof::Verdict::NotProven;
  if (!again.impossibleInput.empty()) {
    proof.reason = "the game could not have received its input: " + again.impossibleInput;
  } else if (!again.allInputUsed) {
    proof.reason = "the run ends before its recorded input does";
  } else if (std::string difference = Difference(replay, again); !difference.empty()) {
    proof.reason = std::move(difference);
  } else {
    proof.verdict = Proof::Verdict::Proven;
  }
  return proof;
}

}  // namespace drovik
