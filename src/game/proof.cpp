#include "game/proof.h"

#include "replay/recorded_clock.h"
#include "replay/replay_platform.h"

namespace drovik {

namespace {

template <class T>
std::vector<T> First(const std::vector<T>& all, size_t count) {
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size()))};
}

// What the run's play is made of: its state at Start and what the game took from the platform
// until the run ended and gave the pointer back. The game over comes after: the name box's
// answer, the date and the texts of the result screen give the name and the stamp, which do not
// change what was played, and input the run never asked for is no part of it.
Sha256Digest PlayKeyOf(const ReplayFile& replay, const InputUsed& used) {
  ReplayFile play;
  play.gameState = replay.gameState;
  const ReplayInput& input = replay.input;
  play.input.ticks = First(input.ticks, used.ticks);
  play.input.events = First(input.events, used.events);
  play.input.geometries = First(input.geometries, used.geometries);
  play.input.lineHeights = First(input.lineHeights, used.lineHeights);
  play.input.dateTimes = First(input.dateTimes, used.dateTimes);
  play.input.answers = First(input.answers, used.answers);
  play.input.texts = First(input.texts, used.texts);
  return Sha256Of(EncodeReplay(play));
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
    proof.reason = "its window is of no possible size";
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
  proof.playKey = PlayKeyOf(replay, again.usedByPlay);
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
