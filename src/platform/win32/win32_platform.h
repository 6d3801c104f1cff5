// The game on the plain Windows API: one fixed-size window of class "Drovik" with the four
// commands on its menu bar, the playfield in DIB sections that GDI's own BitBlt scrolls, and the
// real GetTickCount, ClipCursor and ShowCursor. Window messages become the game's events only
// inside PumpEvents and RunIdle, never inside the window procedure, so that a handler may pump
// again and ProgramEnd never unwinds through a frame of Windows.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <variant>

#include "platform/platform.h"
#include "platform/win32/dib_surface.h"
#include "platform/win32/windows_api.h"

namespace drovik::win32 {

inline constexpr const wchar_t* kWindowClass = L"Drovik";
// Menu command identifiers, in the order of MenuItem.
inline constexpr UINT kFirstMenuId = 1;
// The icon's resource identifier in the executable.
inline constexpr int kIconResource = 1;

class Win32Platform final : public Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  HWND window() const { return window_; }

  uint32_t GetTickCount() override;
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override;
  void ClipCursor(const Rect32& rect) override;
  int32_t ShowCursor(bool show) override;
  uint32_t GetWindowsDirectoryA(char* buffer, uint32_t size) override;

  void Attach(WindowEvents* events) override { events_ = events; }
  Surface& VisibleSurface() override { return visible_->surface(); }
  Surface& PersistentSurface() override { return persistent_->surface(); }
  void Invalidate() override { dirty_ = true; }
  WindowGeometry Geometry() override;
  void MoveWindow(int32_t outerLeftTwips, int32_t outerTopTwips) override;
  void ShowWindow() override;
  void SetMenuEnabled(MenuItem item, bool enabled) override;
  void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) override;
  int32_t LineHeight() override { return lineHeight_; }

  void PumpEvents() override;
  void WaitForEvents(uint32_t timeoutMs) override;
  void RunIdle() override;
  [[noreturn]] void EndNow(int exitCode) override;

  void MessageBox(std::string_view text, std::string_view title) override;
  std::string InputBox(std::string_view prompt, std::string_view title) override;
  void Beep() override;
  std::string LocalDateTimeText() override;
  uint32_t ClockSeed() override;

  char PathSeparator() override { return '\\'; }
  bool FileExists(const std::string& path) override;
  FileReadResult ReadFile(const std::string& path, size_t maxBytes) override;
  std::string WriteFileAtomically(const std::string& path, std::string_view bytes) override;

 private:
  struct MouseMoveEvent {
    int16_t button, shift;
    float x, y;
  };
  struct KeyDownEvent {
    int16_t keyCode, shift;
  };
  struct ClickEvent {
    MenuItem item;
  };
  struct PaintEvent {};
  struct CloseEvent {};
  using Event = std::variant<MouseMoveEvent, KeyDownEvent, ClickEvent, PaintEvent, CloseEvent>;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnMouseMove(WPARAM wParam, LPARAM lParam);
  void DispatchWindowMessages();
  void RunQueuedEvents();
  void Deliver(const Event& event);
  // Asks Windows for a WM_PAINT of the visible surface when it changed and a frame has passed
  // since the last one (or at once, with `now`).
  void PresentIfDue(bool now);
  float TwipsPerPixel() const { return 1440.0f / static_cast<float>(dpi_); }
  void ReleasePointer();

  HINSTANCE instance_;
  int dpi_ = 96;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  HFONT font_ = nullptr;
  int32_t lineHeight_ = 0;
  std::unique_ptr<DibSurface> visible_;
  std::unique_ptr<DibSurface> persistent_;
  WindowEvents* events_ = nullptr;
  std::deque<Event> queue_;
  std::array<bool, 4> menuEnabled_{true, true, true, true};
  bool painted_ = false;
  bool dirty_ = false;
  DWORD lastPresent_ = 0;
  bool clipped_ = false;
  RECT clip_{};
};

}  // namespace drovik::win32
