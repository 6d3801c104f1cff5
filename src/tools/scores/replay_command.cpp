/*
 * Proves one replay file from the command line and reports the result as text or as one JSON
 * object. The arguments are parsed first, then the file is read up to a size bound, proven and
 * timed, and the verdict becomes the exit code. Results go to out, while warnings and failures go
 * to err, so JSON on out stays parseable. Text taken from the file or the arguments goes through
 * TerminalText or JsonString according to where it is printed.
 */
#include "tools/scores/replay_command.h"

#include <chrono>

#include "game/proof.h"
#include "game/recorded_game.h"
#include "platform/posix/posix_file_store.h"
#include "replay/replay_file.h"
#include "text/output_text.h"
#include "tools/scores/scores_tool.h"

namespace drovik {

namespace {

// These words are the values of "end" in the JSON output, so changing one changes what scripts
// read.
const char* StatusWord(ReplayedRun::Status status) {
  switch (status) {
    case ReplayedRun::Status::Finished:
      return "finished";
    case ReplayedRun::Status::RanOut:
      return "ran-out";
    case ReplayedRun::Status::Damaged:
      return "damaged";
  }
  return "damaged";
}

const char* VerdictWord(Proof::Verdict verdict) {
  switch (verdict) {
    case Proof::Verdict::Proven:
      return "proven";
    case Proof::Verdict::NotProven:
      return "not-proven";
    case Proof::Verdict::Unfinished:
      return "unfinished";
    case Proof::Verdict::Damaged:
      return "damaged";
  }
  return "damaged";
}

}  // namespace

int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> path;
  bool json = false;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (!path && (arg.empty() || arg[0] != '-' || arg == "-")) {
      // A lone "-" and an empty argument count as file names; anything else with a leading dash is
      // refused, as is a second FILE. A file named -run has to be given as ./-run.
      path = arg;
    } else {
      err << kTool << ": replay takes one FILE and --json, not '" << TerminalText(arg) << "'\n";
      return kExitUsage;
    }
  }
  if (!path) {
    err << kTool << ": replay needs the FILE to prove\n";
    return kExitUsage;
  }
  PosixFileStore files(std::nullopt);
  const FileReadResult read = files.ReadFile(*path, kMaxReplayBytes);
  // Only for messages; the file is opened, and named in the JSON, by the path as given.
  const std::string shown = TerminalText(*path);
  const std::optional<ReadFailure> failed = ReadFailureOf(
      read, {kTool + (": " + shown) + ": no such file\n",
             [&](const std::string& why) {
               return kTool + (": " + shown) + ": cannot be read (" + TerminalText(why) + ")\n";
             },
             kTool + (": " + shown) + ": damaged (far too large for a replay)\n"});
  if (failed) {
    err << failed->message;
    return failed->exit;
  }
  // A steady clock, so that a change of the system time during the proof cannot distort the
  // duration.
  const auto started = std::chrono::steady_clock::now();
  const Proof proof = ProveReplay(read.bytes);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Another version is only a warning: the proof still decides the exit code. It stands before the
  // check for damage so that a damaged file whose version could be read gets the warning too.
  if (proof.claimed && proof.claimed->gameVersion != kGameVersion)
    err << kTool << ": " << shown << " was recorded by Drovik "
        << TerminalText(proof.claimed->gameVersion) << "; it is played by Drovik " << kGameVersion
        << ", whose rules may differ\n";
  // Must come before the dereference of proof.claimed below, which relies on the other verdicts
  // having a claim. A damaged file prints no JSON, even with --json.
  if (proof.verdict == Proof::Verdict::Damaged) {
    err << kTool << ": " << shown << ": damaged (" << TerminalText(proof.reason) << ")\n";
    return kExitDamaged;
  }
  const ReplayFile& replay = *proof.claimed;
  const ReplayedRun& again = proof.replayed;
  const bool proved = proof.proven();
  if (json) {
    out << "{\"file\": " << JsonString(*path)
        << ", \"gameVersion\": " << JsonString(replay.gameVersion)
        << ", \"name\": " << JsonString(replay.name) << ", \"stamp\": " << JsonString(replay.stamp)
        << ", \"playSeconds\": " << proof.playSeconds
        << ", \"recorded\": {\"score\": " << replay.finalScore
        << ", \"code\": " << JsonString(replay.scoreCode)
        << "}, \"replayed\": {\"score\": " << again.finalScore
        << ", \"code\": " << JsonString(again.scoreCode) << ", \"name\": " << JsonString(again.name)
        << ", \"stamp\": " << JsonString(again.stamp)
        << ", \"end\": " << JsonString(StatusWord(again.status))
        << ", \"allInputUsed\": " << (again.allInputUsed ? "true" : "false")
        << "}, \"proved\": " << (proved ? "true" : "false")
        << ", \"verdict\": " << JsonString(VerdictWord(proof.verdict))
        << ", \"reason\": " << JsonString(proof.reason);
    // An unfinished run has no "playKey" field at all, so a reader of the JSON must allow for its
    // absence. The object is closed only after this optional field.
    if (proof.verdict != Proof::Verdict::Unfinished)
      out << ", \"playKey\": " << JsonString(HexDigest(proof.playKey));
    out << ", \"proofSeconds\": " << seconds << "}\n";
  } else {
    // An empty name in the file is shown as "(not ranked)" here, while the JSON keeps it as an
    // empty string.
    out << "recorded: " << replay.finalScore << "  Password : " << TerminalText(replay.scoreCode)
        << "  by " << TerminalText(replay.name.empty() ? "(not ranked)" : replay.name) << "  "
        << TerminalText(replay.stamp) << "\n"
        << "replayed: " << again.finalScore << "  Password : " << again.scoreCode << "  ("
        << proof.playSeconds << " s of play, "
        << (again.status == ReplayedRun::Status::Finished ? "run to its end"
                                                          : "the recording ended first")
        << ")\n"
        << (proved ? "proved: this input gives this score in Drovik " +
                         TerminalText(replay.gameVersion) + "\n"
                   : "NOT proved: " + TerminalText(proof.reason) + "\n");
  }
  // NotProven and Unfinished share this exit code; the printed reason, or "verdict" in the JSON,
  // tells them apart.
  return proved ? kExitOk : kExitMismatch;
}

}  // namespace drovik
