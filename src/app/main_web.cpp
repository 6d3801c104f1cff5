// Drovik in a browser: builds the web platform and the game, and runs the page until the game
// ends the program (the platform's EndNow, which never returns); then the page says so and offers
// to start again. The score file can also be
// downloaded from the page and replaced by one the player chooses, under the desktop's checks.
#include <string>

#include "game/game.h"
#include "platform/web/web_platform.h"
#include "storage/score_file.h"

namespace {

// A chosen score file replaces the stored one only when the game would load it without a word.
void Import(drovik::Game& game, drovik::Platform platform, const std::string& bytes) {
  drovik::HighScoreTable read;
  const drovik::LoadOutcome outcome = bytes.size() > drovik::kMaxScoreFileBytes
                                          ? drovik::LoadOutcome::Damaged
                                          : drovik::ParseScoreFile(bytes, read);
  if (outcome != drovik::LoadOutcome::Ok) {
    platform.dialogs.MessageBox(outcome == drovik::LoadOutcome::Mismatch ? drovik::kMismatchMessage
                                                                         : drovik::kDamageMessage,
                                drovik::kAppTitle, drovik::BoxText::Plain);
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
  game.scoreFile().Load(game.table());
}

}  // namespace

int main() {
  // Static: the page's callbacks reach the platform after main has returned.
  static drovik::web::WebPlatform platform;
  static drovik::Game game(platform.platform());
  platform.Attach(&game);
  platform.OfferFile(drovik::kScoreFileName,
                     [](const std::string& bytes) { Import(game, platform.platform(), bytes); });
  game.Load();
  platform.RunIdle();
}
