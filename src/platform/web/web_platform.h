// The game's platform in a browser page, compiled to WebAssembly with Emscripten: a canvas under
// a menu bar of buttons, the Pointer Lock API for the lane, <dialog>s for the boxes, Web Audio for
// the beep and localStorage for the scores. The page's JavaScript (web_library.js) posts what
// happens into the shared event queue; the game reaches it only from its own pumps, and every
// wait yields to the browser through ASYNCIFY.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_queue.h"
#include "platform/platform.h"
#include "platform/rgba_frame.h"
#include "platform/web/web_file_store.h"

namespace drovik::web {

class WebPlatform : public Window, public Pointer, public Clock, public Dialogs {
 public:
  WebPlatform();
  ~WebPlatform() override;
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  // The one instance the page's callbacks reach; nothing while none is built.
  static WebPlatform* Current();

  Platform platform() { return {*this, *this, *this, *this, files_}; }
  WebFileStore& files() { return files_; }

  // Takes the bytes of a file the player chose on the page.
  using ImportHandler = std::function<void(const std::string& bytes)>;
  // Lets the player download the file `name` and choose one to load in its place; `take` runs
  // from the game's idle pump, between window events, never during a run.
  void OfferFile(const std::string& name, ImportHandler take);
  // Names the newest replay's path; nothing when none is kept.
  using NewestFile = std::function<std::optional<std::string>()>;
  // Why the last run's replay is not kept; empty when it is.
  using ReplayProblem = std::function<std::string()>;
  // Lets the player download the newest replay, which `newest` names when the page asks; while
  // there is none, the page shows `problem`'s reason.
  void OfferReplays(NewestFile newest, ReplayProblem problem);
  // `reload` runs from the game's idle pump, outside a run, after another window of the page
  // changed the file offered.
  void OnFileChanged(std::function<void()> reload) { reloadHandler_ = std::move(reload); }
  // `check` runs from the game's idle pump each time it has run what was posted.
  void WhenIdle(std::function<void()> check) { idleCheck_ = std::move(check); }
  // Shows the last run's result on the page: `label` in words for those who cannot see the
  // playfield, `copy` for its line and Copy button.
  void ShowResult(const std::string& label, const std::string& copy);

  // --- from the page (the exported functions at the end of web_platform.cpp) ---
  void Post(const WindowEvent& event);
  void PostImport(std::string bytes);
  void PostFileChanged() { reloadPending_ = true; }
  std::string ReplayProblemText() { return replayProblem_ ? replayProblem_() : std::string(); }
  void LockChanged(bool locked);
  // The newest replay's key in the page's storage; nothing when none is kept.
  std::optional<std::string> NewestReplayKey();
  // Brings the page's copy of the visible surface up to date: where its RGBA bytes are, then
  // each run's first picture row, first row in those bytes and count of rows (see RgbaFrame).
  const int32_t* Frame();

  // --- Window ---
  void Attach(WindowEvents* handler) override { queue_.Attach(handler); }
  void PumpEvents() override;
  void WaitForEvents(uint32_t timeoutMs) override;
  void RunIdle() override;
  // Frees the pointer, tells the page that the program has ended and never returns.
  [[noreturn]] void EndNow(int exitCode) override;
  Surface& VisibleSurface() override { return visible_.surface(); }
  Surface& PersistentSurface() override { return persistent_.surface(); }
  void Invalidate() override;
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override;
  void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) override;
  int32_t LineHeight() override;
  WindowGeometry Geometry() override;
  void MoveWindow(int32_t clientLeft, int32_t clientTop) override;
  void ShowWindow() override;
  void SetMenuEnabled(MenuCommand command, bool enabled) override;
  void CopyText(std::string_view utf8) override;

  // --- Pointer ---
  void ClipCursor(const Rect32& rect) override;
  int32_t ShowCursor(bool show) override;

  // --- Clock ---
  uint32_t GetTickCount() override;
  std::string LocalDateTimeText() override;
  uint32_t ClockSeed() override;

  // --- Dialogs ---
  void MessageBox(std::string_view text, std::string_view title, BoxText layout) override;
  std::string InputBox(std::string_view prompt, std::string_view title) override;
  void Beep() override;

 private:
  // Asks the page to show the visible surface if it changed since last shown.
  void ShowChanges();
  // Yields to the browser until something is posted or `timeoutMs` passed (negative: no limit).
  void Sleep(int32_t timeoutMs);
  // A run whose pointer lock is lost waits here, as while a box is open, running only what the
  // player does meanwhile (a key, a menu command), until the lock is back or the run is over.
  void HoldWhileUnlocked();
  // Runs what the page asked for, once no run is on: the table again after another window of the
  // page saved it, and a score file the player chose.
  void RunImport();
  void ReleasePointer();
  bool Held() const { return clip_ && !locked_; }

  OwnedSurface visible_;
  OwnedSurface persistent_;
  RgbaFrame frame_;
  std::array<int32_t, 10> frameView_{};  // what Frame() tells the page
  EventQueue queue_;
  WebFileStore files_;
  ImportHandler importHandler_;
  NewestFile newestReplay_;
  ReplayProblem replayProblem_;
  std::function<void()> reloadHandler_;
  std::function<void()> idleCheck_;
  bool reloadPending_ = false;
  std::optional<std::string> import_;

  bool locked_ = false;
  bool dirty_ = false;  // the visible surface changed since the page was last asked to show it
  std::optional<Rect32> clip_;  // the lane, in screen pixels, while a run holds the pointer
  DisplayCount displayCount_;
  int32_t clientLeft_ = 0;
  int32_t clientTop_ = 0;
  int32_t lineHeight_ = 0;
  uint32_t lastYield_ = 0;       // the tick of the last time the page had the thread
  uint32_t pumpsUnclocked_ = 0;  // pumps since the clock was last read for lastYield_
};

}  // namespace drovik::web
