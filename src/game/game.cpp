/*
 * Turns window events and menu commands into play, score display and program end. Load measures
 * the field and shows the window; the first Paint then draws the title, checks the window, seeds
 * the generator and reads the scores. Start plays a whole run inside Click, and GameOver's result
 * goes through RunOver to lastRun_ and the observer. A replay skips the first paint's work by
 * calling RestoreRunStart.
 */
#include "game/game.h"

#include "game/rules_version.h"
#include "play/window_rules.h"
#include "results/game_over.h"
#include "scoring/score_list.h"
#include "storage/score_file.h"

namespace drovik {

namespace {

constexpr const char* kTitleBlock = "\r   Drovik Ver.2.00\r   by the Drovik developers";
constexpr const char* kTooNarrow =
    "ｳｨﾝﾄﾞｳのｻｲｽﾞが外部から変更されているか、ﾌｫﾝﾄｻｲｽﾞが大きすぎるため実行できません\r"
    "Drovikの実行には、ﾌｫﾝﾄｻｲｽﾞが「小」に設定されている必要があります。";
constexpr const char* kNotNormal = "ｳｨﾝﾄﾞｳのｻｲｽﾞが外部から変更されているため実行できません";

constexpr const char* kVersionText =
    "Drovik Version 2.00\r"
    "A game by the Drovik developers\r"
    "Copyright (C) 2026 the Drovik developers. Free software under the MIT License.";
constexpr const char* kVersionTitle = "Drovik Version";
static_assert(ShowsRulesVersion(kTitleBlock, "Drovik Ver."));
static_assert(ShowsRulesVersion(kVersionText, "Drovik Version "));

}  // namespace

// play_ is built from platform_, canvas_ and random_, so the class must keep declaring those three
// ahead of it.
Game::Game(Platform platform)
    : platform_(platform),
      canvas_(platform.window),
      play_(platform_, canvas_, random_),
      scoreFile_(platform.files, platform.dialogs) {}

void Game::Load() {
  Window& window = platform_.window;
  const WindowGeometry g = window.Geometry();
  canvas_.CaptureFieldSize(g.clientWidth, g.clientHeight);
  const ScreenPoint origin = CentredClientOrigin(g);
  window.MoveWindow(origin.x, origin.y);
  window.ShowWindow();
}

void Game::Paint() {
  if (titleShown_) return;
  // Set before the boxes below, so that a paint arriving while one is open does not print the
  // title again.
  titleShown_ = true;
  // Later paints return at once, so the title has to be in the persistent image to survive a
  // repaint.
  canvas_.SetPersistent(true);
  canvas_.PrintLine(kTitleBlock);
  const WindowGeometry g = platform_.window.Geometry();
  if (TooNarrowToPlay(g)) {
    platform_.dialogs.MessageBox(kTooNarrow, kAppTitle, BoxText::Plain);
    platform_.window.EndNow(1);
  }
  if (g.state != WindowState::Normal) {
    platform_.dialogs.MessageBox(kNotNormal, kAppTitle, BoxText::Plain);
    platform_.window.EndNow(1);
  }
  random_.Seed(platform_.clock.ClockSeed());
  // Without a score file the table stays as it was constructed.
  if (scoreFile_.Exists()) scoreFile_.Load(table_);
}

void Game::MouseMove(int16_t /*button*/, int16_t /*shift*/, float x, float y) {
  play_.MouseMove(x, y);
}

void Game::KeyDown(int16_t keyCode, int16_t /*shift*/) {
  if (keyCode != kEscapeKey) return;
  // RunOver has to come before EndNow, which does not come back here; otherwise the observer would
  // miss a run ended by Escape.
  RunOver(GameOver());
  platform_.window.EndNow(0);
}

void Game::Click(MenuCommand command) {
  switch (command) {
    case MenuCommand::Start:
      // Opened before StartRun, so that an Escape handled during play counts as the end of this
      // run.
      runOpen_ = true;
      lastRun_.reset();
      if (observer_ != nullptr) observer_->RunBegins();
      play_.StartRun();
      RunOver(GameOver());
      break;
    case MenuCommand::ScoreList:
      platform_.dialogs.MessageBox(ScoreListText(table_), kScoreListTitle, BoxText::Columns);
      break;
    case MenuCommand::Exit:
      Close();
      break;
    case MenuCommand::Version:
      platform_.dialogs.MessageBox(kVersionText, kVersionTitle, BoxText::Plain);
      break;
  }
}

// Exit, from the menu or the window frame. A run in progress is abandoned unsaved, as Exit saves
// nothing at any other time either; the backend gives the pointer back on the way out.
void Game::Close() {
  platform_.window.EndNow(0);
}

GameOverResult Game::GameOver() {
  return drovik::GameOver(platform_, canvas_, play_, table_, scoreFile_);
}

// An Escape while idle ends no run the Start command began; one during a run ends that run.
void Game::RunOver(const GameOverResult& result) {
  if (!runOpen_) return;
  // Cleared before the observer is told, so a second call for the same run returns at the check
  // above.
  runOpen_ = false;
  lastRun_ = result;
  if (observer_ != nullptr) observer_->RunEnded(result);
}

RunStart Game::SnapshotRunStart() const {
  return {random_.seed(),
          random_.draws(),
          canvas_.fieldWidth(),
          canvas_.fieldHeight(),
          play_.run().markX,
          play_.run().markY,
          table_};
}

void Game::RestoreRunStart(const RunStart& start) {
  // Seed and draw count together place the generator where the run began.
  random_.Restore(start.seed, start.draws);
  canvas_.CaptureFieldSize(start.fieldWidth, start.fieldHeight);
  play_.run().markX = start.markX;
  play_.run().markY = start.markY;
  table_ = start.table;
  // Keeps Paint from seeding again from the clock and loading the score file over the restored
  // table.
  titleShown_ = true;
}

}  // namespace drovik
