// drovik --replay FILE: a recorded run shown in the game's window at the pace it was played, from
// the game's own code on the recording's in-memory platform. The pointer is never held or hidden
// and the score file is never touched; Escape, Exit or closing the window ends it, and it stays on
// the result screen until then.
#pragma once

#include <optional>
#include <string>

#include "platform/events.h"
#include "platform/platform.h"
#include "replay/replay_platform.h"

namespace drovik {

class ReplayViewer final : public WindowEvents {
 public:
  // `window` and `dialogs` are the real backend's; they only show the run.
  ReplayViewer(Window& window, Dialogs& dialogs) : window_(window), dialogs_(dialogs) {}

  // The program's exit status: 0 once closed, 2 for a damaged replay, 66 or 74 when the file is
  // missing or cannot be read (told in a box as well).
  int Watch(FileStore& files, const std::string& path);

  void Paint() override { Show(); }
  void MouseMove(int16_t, int16_t, float, float) override {}
  void KeyDown(int16_t keyCode, int16_t shift) override;
  void Click(MenuCommand command) override;
  void Close() override { closed_ = true; }

 private:
  struct Closed {};
  // Copies what the replayed window shows now into the real one.
  void Show();
  // Keeps the window alive until `dueMs` after the first reading; throws Closed once closed.
  void WaitUntil(uint32_t dueMs);
  int Refuse(const std::string& why, int exitCode);

  Window& window_;
  Dialogs& dialogs_;
  ReplayPlatform* player_ = nullptr;
  bool closed_ = false;
};

}  // namespace drovik
