// The game's platform on Linux: Qt 6 for the window, the boxes and the clock, X11 for holding
// the pointer in the lane, the POSIX file system for the scores. Window-system events go into the
// shared event queue as they come and reach the game only from its own pumps.
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/event_queue.h"
#include "platform/platform.h"
#include "platform/posix/posix_file_store.h"
#include "platform/qt/deadline_wake.h"
#include "platform/qt/game_window.h"
#include "platform/qt/pointer_confinement.h"
#include "platform/qt/wayland_pointer.h"

class QDialog;

namespace drovik::qt {

class QtPlatform : public Window, public Pointer, public Clock, public Dialogs {
 public:
  // Settings that only take effect before the QApplication is made.
  static void PrepareApplication();

  QtPlatform();
  ~QtPlatform() override;

  // Every interface of the backend, for a game to run on.
  Platform platform() { return {*this, *this, *this, *this, files_}; }
  GameWindow& window() { return *window_; }
  // Frees the pointer and shows it; safe at any time, and done on every way out.
  void ReleasePointer();

  // --- Window ---
  void Attach(WindowEvents* handler) override { queue_.Attach(handler); }
  void PumpEvents() override;
  void WaitForEvents(uint32_t timeoutMs) override;
  void RunIdle() override;
  [[noreturn]] void EndNow(int exitCode) override;
  Surface& VisibleSurface() override { return visible_.surface(); }
  Surface& PersistentSurface() override { return persistent_.surface(); }
  void Invalidate() override { dirty_ = true; }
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
  // Blocks in Qt's event loop until a window-system event or `timeoutMs` (-1: no limit).
  void Block(int timeoutMs);
  // The same until a window-system event or the moment `due`.
  void BlockUntil(std::chrono::steady_clock::time_point due);
  // Shows the visible surface when it changed and a display frame has passed since the last
  // time; `beforeWait` shortens that to "now" when nothing else would show it for a while.
  void Present(bool beforeWait);
  int MsUntilNextFrame() const;
  // Where the playfield stands, in the window system's device pixels and in the game's pixels:
  // the game's screen is the window's own screen, its pixels the zoomed field's, so a position
  // of the game's times the zoom is a device offset from that screen's corner.
  struct Placement {
    int zoom = 1;
    QPoint screenOrigin;  // the screen's top-left device pixel
    QSize screenSize;     // in device pixels
    QPoint window;        // the window's client area (menu bar included), device pixels
    QPoint image;         // the field's first pixel's block, device pixels
    int frameTop = 0;     // the outer frame's top edge, device pixels
    QPoint client;        // the field's first pixel on the screen, in the game's pixels
  };
  Placement Place();
  // The frame the window manager draws around the window, in device pixels, also before it is
  // framed.
  QMargins FrameMargins();
  void Confine(int patienceMs);
  // Holds the pointer inside the whole window when the compositor left the lane's hold
  // waiting.
  void WidenUnheldWaylandHold();
  // Lets the pointer go where it likes, leaving it hidden or shown as it is.
  void FreePointer();
  // Takes the X11 grab back when the window is viewable again during a hold.
  void Exposed(bool exposed);
  // Lets the X11 grab go while another window has the keyboard, and takes it back once the
  // game's window has it again.
  void Activated(bool active);
  void ApplyCursor();
  // Posts a window-system event for the game's next pump.
  void Post(const WindowEvent& event);
  // Runs a modal box until the player closes it, or until the window is closed under it.
  int RunBox(QDialog& box);

  OwnedSurface visible_;
  OwnedSurface persistent_;
  std::unique_ptr<GameWindow> window_;
  PointerConfinement pointer_;
  WaylandPointer waylandPointer_;
  EventQueue queue_;
  QDialog* openBox_ = nullptr;  // the modal box the game waits on, if any
  PosixFileStore files_{UserDataFolder()};

  bool dirty_ = false;
  QElapsedTimer sincePresent_;
  QElapsedTimer sinceToolkit_;  // since PumpEvents last let Qt deliver; invalid before the first
  QTimer wakeUp_;
  DeadlineWake deadline_;

  DisplayCount displayCount_;
  bool cursorHidden_ = false;
  std::optional<QMargins> expectedFrame_;  // asked for once, before the window is first shown
  std::optional<Rect32> clip_;  // in force while narrower than the screen, in field pixels
  QElapsedTimer sinceGrabAttempt_;
  // The hold's X11 grab was let go to another window; taken again when the game's is active.
  bool yielded_ = false;
  // On Wayland: the compositor did not confine the pointer to the lane, so this run holds it
  // inside the whole window; said once on stderr.
  bool waylandWholeWindow_ = false;
  bool waylandWholeWindowSaid_ = false;
  // Nor to the window, a while after that was asked: said once on stderr too.
  bool waylandUnheldSaid_ = false;

  QFont font_;
};

}  // namespace drovik::qt
