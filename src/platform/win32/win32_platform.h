// The game on the plain Windows API: one fixed-size window of class "Drovik" with the commands of
// the menu bar, the playfield in DIB sections (scrolled by the software blit, written on by GDI's
// text output and shown by its StretchBlt), and the real GetTickCount, ClipCursor and ShowCursor.
// Window messages are only posted to the event queue inside the window procedure; the game hears
// of them inside PumpEvents and RunIdle, so that a handler may pump again and ProgramEnd never
// unwinds through a frame of Windows.
//
// The window knows each monitor's scale. The surfaces stay kFieldWidth x kFieldHeight, the game's
// own pixels; the client area shows them zoomed by a whole factor k (zoom.h: the whole part of
// dpi / 96 that fits the monitor's work area), each game pixel a k x k block of device pixels,
// and the game never sees a device pixel:
// - Geometry, MoveWindow and ClipCursor speak the game's pixels of the screen, anchored at the
//   client area (Zoom): the client origin is the device origin divided by k, rounded down; the
//   client area is its device size divided by k (the field itself, unless the screen cannot hold
//   it); the screen's size is its device size divided by k. What stands above the client area,
//   the frame that Windows draws at the monitor's scale rather than by blocks, is given at 96
//   dpi (FrameAtPlainScale): the rules place the lane by it, and it must not move the lane to
//   another row of the field at 125 % or 150 %, where k is 1 but the caption is taller.
// - Pointer positions are client device pixels divided by k, rounded down.
// - A clip holds the pointer on the device columns of its game columns and on the middle device
//   row of each game row, so a lane of one game row holds it on one device row whose position
//   divided by k is the lane's row.
// - A move to a monitor of another scale (WM_DPICHANGED) zooms again and holds the pointer again
//   on the same game pixels of the client area; a run goes on.
#pragma once

#include <memory>
#include <optional>

#include "platform/event_queue.h"
#include "platform/platform.h"
#include "platform/win32/dib_surface.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/windows_api.h"
#include "platform/win32/zoom.h"

namespace drovik::win32 {

inline constexpr const wchar_t* kWindowClass = L"Drovik";
// The icon's resource identifier in the executable.
inline constexpr int kIconResource = 1;
// The WM_COMMAND identifier of a command on the menu bar.
inline constexpr UINT MenuId(MenuCommand command) {
  return 1 + static_cast<UINT>(command);
}

class Win32Platform final : public Window, public Pointer, public Clock, public Dialogs {
 public:
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // Everything a game runs on: this window, pointer, clock and boxes, and the files.
  Platform platform() { return {*this, *this, *this, *this, files_}; }
  HWND window() const { return window_; }
  // How many device pixels a game pixel is across now.
  int32_t zoom() const { return k_; }

  // --- Window ---
  void Attach(WindowEvents* handler) override { queue_.Attach(handler); }
  void PumpEvents() override;
  void WaitForEvents(uint32_t timeoutMs) override;
  void RunIdle() override;
  [[noreturn]] void EndNow(int exitCode) override;
  Surface& VisibleSurface() override { return visible_->surface(); }
  Surface& PersistentSurface() override { return persistent_->surface(); }
  void Invalidate() override { dirty_ = true; }
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override;
  void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) override;
  int32_t LineHeight() override { return lineHeight_; }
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
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void DispatchWindowMessages();
  // Asks Windows for a WM_PAINT of the visible surface when it changed and a frame has passed
  // since the last one (or at once, with `now`).
  void PresentIfDue(bool now);
  void ReleasePointer();
  // The game's pixels of the screen where the client area stands now.
  Zoom CurrentZoom() const;
  // Chooses k for `dpi` and the work area of the window's monitor, and sizes the client area to
  // the field zoomed by it.
  void Rezoom(int dpi);
  // Sizes the window so that its client area is width x height device pixels, whatever its frame
  // and menu bar take.
  void SizeClientArea(int width, int height);
  // Holds the real pointer on the device pixels of the client rectangle `held_`.
  void HoldPointer();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  HFONT font_ = nullptr;
  int32_t lineHeight_ = 0;
  int dpi_ = 96;
  int32_t k_ = 1;
  // Where a clip holds the pointer, in the game's client pixels; nothing while it is free.
  std::optional<Rect32> held_;
  std::unique_ptr<DibSurface> visible_;
  std::unique_ptr<DibSurface> persistent_;
  EventQueue queue_;
  Win32FileStore files_;
  bool painted_ = false;
  bool dirty_ = false;
  DWORD lastPresent_ = 0;
};

}  // namespace drovik::win32
