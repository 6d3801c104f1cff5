// The menu commands and the one key the game answers to.
#include "play/run_control.h"
#include "results/game_over.h"
#include "results/score_list.h"
#include "window/form1.h"

namespace drovik {

namespace {

constexpr int16_t kEscape = 27;
constexpr const char* kVersionText =
    "Drovik Version 2.00\r"
    "A game by the Drovik developers\r"
    "Copyright (C) 2026 the Drovik developers. Free software under the MIT License.";
constexpr const char* kVersionTitle = "Drovik Version";

}  // namespace

void Form1::KeyDown(int16_t keyCode, int16_t /*shift*/) {
  if (keyCode != kEscape) return;
  GameOver(*this);
  platform.EndNow(0);
}

void Form1::Click(MenuItem item) {
  switch (item) {
    case MenuItem::Start:
      StartRun(*this);
      break;
    case MenuItem::ScList:
      ShowScoreList(*this);
      break;
    case MenuItem::Ext:
      Close();
      break;
    case MenuItem::Ver:
      platform.MessageBox(kVersionText, kVersionTitle);
      break;
  }
}

// Exit, from the menu or the window frame. A run in progress is abandoned unsaved, as Exit saves
// nothing at any other time either; the backend gives the pointer back on the way out.
void Form1::Close() {
  platform.EndNow(0);
}

}  // namespace drovik
