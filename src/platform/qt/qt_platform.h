// The game's platform on Linux: Qt 6 for the window, the boxes and the clock, X11 for holding
// the pointer in the lane. Window-system events are queued as they come and reach the game only
// from PumpEvents, WaitForEvents' caller or RunIdle, never from inside a Qt handler, so that the
// game may nest, block and end (ProgramEnd) without a Qt frame on the stack.
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/qt/game_window.h"
#include "platform/qt/pointer_confinement.h"
#include "platform/qt/wayland_pointer.h"

namespace drovik::qt {

class QtPlatform : public Platform {
 public:
  // Settings that only take effect before the QApplication is made.
  static void PrepareApplication();

  QtPlatform();
  ~QtPlatform() override;

  GameWindow& window() { return *window_; }
  // Frees the pointer and shows it; safe at any time, and done on every way out.
  void ReleasePointer();

  uint32_t GetTickCount() override;
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override;
  void ClipCursor(const Rect32& rect) override;
  int32_t ShowCursor(bool show) override;
  uint32_t GetWindowsDirectoryA(char* buffer, uint32_t size) override;

  void Attach(WindowEvents* events) override { events_ = events; }
  Surface& VisibleSurface() override { return visible_.surface(); }
  Surface& PersistentSurface() override { return persistent_.surface(); }
  void Invalidate() override { dirty_ = true; }
  WindowGeometry Geometry() override;
  void MoveWindow(int32_t outerLeftTwips, int32_t outerTopTwips) override;
  void ShowWindow() override;
  void SetMenuEnabled(MenuItem item, bool enabled) override;
  void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) override;
  int32_t LineHeight() override;

  void PumpEvents() override;
  void WaitForEvents(uint32_t timeoutMs) override;
  void RunIdle() override;
  [[noreturn]] void EndNow(int exitCode) override;

  void MessageBox(std::string_view text, std::string_view title) override;
  std::string InputBox(std::string_view prompt, std::string_view title) override;
  void Beep() override;
  std::string LocalDateTimeText() override;
  uint32_t ClockSeed() override;

  char PathSeparator() override { return '/'; }
  bool FileExists(const std::string& path) override;
  FileReadResult ReadFile(const std::string& path, size_t maxBytes) override;
  std::string WriteFileAtomically(const std::string& path, std::string_view bytes) override;

 private:
  void Dispatch(const WindowEvent& event);
  void Drain();
  // Blocks in Qt's event loop until a window-system event or `timeoutMs` (-1: no limit).
  void Block(int timeoutMs);
  // Shows the visible surface when it changed and a display frame has passed since the last
  // time; `beforeWait` shortens that to "now" when nothing else would show it for a while.
  void Present(bool beforeWait);
  int MsUntilNextFrame() const;
  QPoint ClientOrigin() const;
  QRect ScreenRect() const;
  void Confine(int patienceMs);
  void ApplyCursor();

  OwnedSurface visible_;
  OwnedSurface persistent_;
  std::unique_ptr<GameWindow> window_;
  PointerConfinement pointer_;
  WaylandPointer waylandPointer_;
  WindowEvents* events_ = nullptr;
  std::deque<WindowEvent> queue_;

  bool dirty_ = false;
  QElapsedTimer sincePresent_;
  QTimer wakeUp_;

  int32_t displayCount_ = 0;
  bool cursorHidden_ = false;
  std::optional<Rect32> clip_;  // in force while narrower than the screen
  QElapsedTimer sinceGrabAttempt_;

  QFont font_;
};

}  // namespace drovik::qt
