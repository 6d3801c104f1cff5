// Drovik in a browser: builds the web platform and the game, every run recorded as on the desktop,
// and runs the page until the game ends the program (the platform's EndNow, which never returns);
// then the page says so and offers to start again. The score file can also be downloaded from the
// page and replaced by one the player chooses, under the desktop's checks, and the newest replay
// downloaded for the desktop's drovik-scores to prove. The last run's result shows on the page in
// words too, and the scores another window of the page saves show here. The boxes show names as
// drovik-scores prints them: a bidirectional control in one cannot reorder the score list.
#include <cstdint>
#include <optional>
#include <string>

#include "app/safe_dialogs.h"
#include "game/recorded_game.h"
#include "platform/web/web_platform.h"
#include "replay/replay_file.h"
#include "replay/replay_folder.h"
#include "results/game_over_result.h"
#include "storage/score_file.h"

namespace {

// A chosen score file replaces the stored one only when the game would load it without a word.
void Import(drovik::Game& game, drovik::Platform platform, const std::string& bytes) {
  drovik::HighScoreTable read;
  const drovik::LoadOutcome outcome = drovik::CheckScoreFile(bytes, read);
  if (outcome != drovik::LoadOutcome::Ok) {
    platform.dialogs.MessageBox(drovik::RefusedMessage(outcome), drovik::kAppTitle,
                                drovik::BoxText::Plain);
    return;
  }
  const std::optional<std::string> path = drovik::ScoreFilePath(platform.files);
  if (!path) return;
  const std::string why = platform.files.UpdateAtomically(
      *path, drovik::kMaxScoreFileBytes,
      [&](const drovik::FileReadResult&) -> std::optional<std::string> { return bytes; });
  if (!why.empty()) {
    platform.dialogs.MessageBox(std::string(drovik::kSaveFailedMessage) + "\r" + why,
                                drovik::kAppTitle, drovik::BoxText::Plain);
    return;
  }
  game.ReloadScores();
}

// The replays folder in the page's storage.
std::string ReplayFolder(drovik::FileStore& files) {
  return files.PathIn(*files.DataFolder(), drovik::kReplayFolder);
}

// The path of the last run's replay, the one with the highest number; nothing when none is kept,
// or when the last run's could not be: an older run's is not offered as the latest.
std::optional<std::string> NewestReplay(drovik::RecordedGame& recorded, drovik::FileStore& files) {
  if (!recorded.replayProblem().empty()) return std::nullopt;
  const std::string folder = ReplayFolder(files);
  std::optional<uint64_t> newest;
  std::string name;
  for (const std::string& candidate : files.ListFolder(folder)) {
    const std::optional<uint64_t> number = drovik::ReplayNumber(candidate);
    if (number && (!newest || *number > *newest)) {
      newest = number;
      name = candidate;
    }
  }
  if (!newest) return std::nullopt;
  return files.PathIn(folder, name);
}

// The result screen in words: what the playfield's accessible name says, and the line that the
// page shows and copies.
void ShowResult(drovik::web::WebPlatform& platform, const drovik::GameOverResult& result) {
  const std::string score = "Score " + std::to_string(result.finalScore);
  // The code's first place is its sign, blank for a score that is not negative: a copied code
  // starts at its first character.
  const size_t first = result.scoreCode.find_first_not_of(' ');
  const std::string password =
      "password " + (first == std::string::npos ? std::string() : result.scoreCode.substr(first));
  std::string label = score;
  if (result.rank != 0) label += ", rank " + std::to_string(result.rank);
  label += ", " + password + ".";
  platform.ShowResult(label, score + ", " + password);
}

}  // namespace

int main() {
  // Static: the page's callbacks reach the platform after main has returned.
  static drovik::web::WebPlatform platform;
  // Names from a score file show in the page's boxes as drovik-scores prints them.
  static drovik::SafeDialogs dialogs(platform);
  static drovik::RecordedGame recorded(
      drovik::Platform{platform, platform, platform, dialogs, platform.files()});
  drovik::Game& game = recorded.game();
  // The storage of a page is small and shared: when it is full, replays give way to the scores.
  platform.files().GiveWay(ReplayFolder(platform.files()));
  platform.OfferFile(drovik::kScoreFileName, [](const std::string& bytes) {
    Import(recorded.game(), platform.platform(), bytes);
  });
  platform.OfferReplays([] { return NewestReplay(recorded, platform.files()); },
                        [] { return recorded.replayProblem(); });
  platform.OnFileChanged([] { recorded.game().ReloadScores(); });
  // A run's result shows on the page once its game over is done.
  platform.WhenIdle([shown = std::optional<drovik::GameOverResult>()]() mutable {
    const std::optional<drovik::GameOverResult>& last = recorded.game().lastRun();
    if (!last || (shown && shown->finalScore == last->finalScore &&
                  shown->scoreCode == last->scoreCode && shown->rank == last->rank))
      return;
    shown = last;
    ShowResult(platform, *last);
  });
  game.Load();
  platform.RunIdle();
}
