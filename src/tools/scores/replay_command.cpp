#include "tools/scores/replay_command.h"

#include <chrono>

#include "game/recorded_game.h"
#include "game/replay_run.h"
#include "platform/posix/posix_file_store.h"
#include "replay/replay_file.h"
#include "replay/replay_platform.h"
#include "text/output_text.h"
#include "tools/scores/scores_tool.h"

namespace drovik {

namespace {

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

// The play time the recording covers, from its first tick reading to its last.
double PlaySeconds(const ReplayInput& input) {
  if (input.ticks.size() < 2) return 0;
  return (input.ticks.back() - input.ticks.front()) / 1000.0;
}

}  // namespace

int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> path;
  bool json = false;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (!path && (arg.empty() || arg[0] != '-' || arg == "-")) {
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
  const DecodedReplay decoded = DecodeReplay(read.bytes);
  if (!decoded.replay || !PlayableField(decoded.replay->input)) {
    err << kTool << ": " << shown << ": damaged ("
        << (decoded.replay ? "its window is of no possible size" : decoded.problem) << ")\n";
    return kExitDamaged;
  }
  const ReplayFile& replay = *decoded.replay;
  if (replay.gameVersion != kGameVersion)
    err << kTool << ": " << shown << " was recorded by Drovik " << TerminalText(replay.gameVersion)
        << "; it is played by Drovik " << kGameVersion << ", whose rules may differ\n";
  ReplayPlatform player(replay.input);
  const auto started = std::chrono::steady_clock::now();
  const ReplayedRun again = PlayRecordedRun(replay, player);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (again.status == ReplayedRun::Status::Damaged) {
    err << kTool << ": " << shown << ": damaged (the game's state at Start cannot be read)\n";
    return kExitDamaged;
  }
  const bool proved = again.Proves(replay);
  if (json) {
    out << "{\"file\": " << JsonString(*path)
        << ", \"gameVersion\": " << JsonString(replay.gameVersion)
        << ", \"name\": " << JsonString(replay.name) << ", \"stamp\": " << JsonString(replay.stamp)
        << ", \"playSeconds\": " << PlaySeconds(replay.input)
        << ", \"recorded\": {\"score\": " << replay.finalScore
        << ", \"code\": " << JsonString(replay.scoreCode)
        << "}, \"replayed\": {\"score\": " << again.finalScore
        << ", \"code\": " << JsonString(again.scoreCode)
        << ", \"end\": " << JsonString(StatusWord(again.status))
        << ", \"allInputUsed\": " << (again.allInputUsed ? "true" : "false")
        << "}, \"proved\": " << (proved ? "true" : "false") << ", \"proofSeconds\": " << seconds
        << "}\n";
  } else {
    out << "recorded: " << replay.finalScore << "  Password : " << TerminalText(replay.scoreCode)
        << "  by " << TerminalText(replay.name.empty() ? "(not ranked)" : replay.name) << "  "
        << TerminalText(replay.stamp) << "\n"
        << "replayed: " << again.finalScore << "  Password : " << again.scoreCode << "  ("
        << PlaySeconds(replay.input) << " s of play, "
        << (again.status == ReplayedRun::Status::Finished ? "run to its end"
                                                          : "the recording ended first")
        << ")\n"
        << (proved ? "proved: this input gives this score in Drovik " +
                         TerminalText(replay.gameVersion) + "\n"
                   : "NOT proved: the replayed run does not end on the recorded score\n");
  }
  return proved ? kExitOk : kExitMismatch;
}

}  // namespace drovik
