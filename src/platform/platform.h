// The whole contract between the game and the machine it runs on: the old Windows calls the game
// makes by name, plus the window system around its one window. Backends: Qt/X11, Win32, and the
// scripted fake the tests use. Nothing here may name a type of any backend.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/surface.h"

namespace drovik {

// The four commands on the menu bar, left to right.
enum class MenuItem { Start, ScList, Ext, Ver };

enum class WindowState { Normal, Minimized, Maximized };

// Windows' RECT: screen pixels, right and bottom inclusive of the lane row (top == bottom).
struct Rect32 {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const Rect32&, const Rect32&) = default;
};

// Outer window rectangle and screen size, in twips, as the game measures them.
struct WindowGeometry {
  int32_t outerLeft = 0;
  int32_t outerTop = 0;
  int32_t outerWidth = 0;
  int32_t outerHeight = 0;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  float twipsPerPixelX = 15;
  float twipsPerPixelY = 15;
  int32_t clientWidthPx = 0;
  int32_t clientHeightPx = 0;
  WindowState state = WindowState::Normal;
};

// BitBlt raster operations the game uses.
inline constexpr uint32_t kSrcCopy = 0x00CC0020;

// What the window reports to the game. Handlers may run nested inside PumpEvents.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // Raised on paints; the window system restores uncovered parts itself from the game's buffer.
  virtual void Paint() = 0;
  virtual void MouseMove(int16_t button, int16_t shift, float x, float y) = 0;
  virtual void KeyDown(int16_t keyCode, int16_t shift) = 0;
  virtual void Click(MenuItem item) = 0;
  // The player closed the window from its frame (the same as Exit).
  virtual void Close() = 0;
};

// Thrown by EndNow: unwinds the game to main(), running nothing else on the way.
struct ProgramEnd {
  int exitCode = 0;
};

struct FileReadResult {
  enum class Status { Ok, Missing, Unreadable, TooLarge } status = Status::Ok;
  std::string bytes;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Windows calls, by their names ---
  // Milliseconds since some fixed point, wrapping at 2^32.
  virtual uint32_t GetTickCount() = 0;
  // Block transfer between two of the window's surfaces (the only device contexts there are).
  virtual void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                      Surface& src, int32_t srcX, int32_t srcY, uint32_t rop) = 0;
  // Confines the real pointer to `rect` (screen pixels); the whole screen releases it.
  virtual void ClipCursor(const Rect32& rect) = 0;
  // Raises (show) or lowers the display count by one and gives the new count.
  virtual int32_t ShowCursor(bool show) = 0;
  // Writes the directory the score file lives in plus a NUL when it fits `size`; gives the
  // path's length without the NUL on success, the size needed (NUL included) when it does not.
  virtual uint32_t GetWindowsDirectoryA(char* buffer, uint32_t size) = 0;

  // --- the window ---
  virtual void Attach(WindowEvents* events) = 0;
  virtual Surface& VisibleSurface() = 0;
  virtual Surface& PersistentSurface() = 0;
  // The visible surface changed; the backend presents it when it next may.
  virtual void Invalidate() = 0;
  virtual WindowGeometry Geometry() = 0;
  virtual void MoveWindow(int32_t outerLeftTwips, int32_t outerTopTwips) = 0;
  virtual void ShowWindow() = 0;
  virtual void SetMenuEnabled(MenuItem item, bool enabled) = 0;
  // Draws `text` in the window font, white, top-left at (x, y); only glyph pixels change.
  virtual void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) = 0;
  virtual int32_t LineHeight() = 0;

  // --- events and waiting ---
  // Runs every pending window event to completion, each handler nested in this call.
  virtual void PumpEvents() = 0;
  // Sleeps until an event is pending or `timeoutMs` has passed, whichever comes first.
  virtual void WaitForEvents(uint32_t timeoutMs) = 0;
  // Waits for and runs events while the window is idle; returns only through ProgramEnd.
  virtual void RunIdle() = 0;
  // Ends the program at once: releases what the run holds, then throws ProgramEnd.
  [[noreturn]] virtual void EndNow(int exitCode) = 0;

  // --- services ---
  // Modal, OK only, no icon. Lines are separated by "\r".
  virtual void MessageBox(std::string_view text, std::string_view title) = 0;
  // Modal, OK and Cancel, empty edit field; "" when cancelled or closed.
  virtual std::string InputBox(std::string_view prompt, std::string_view title) = 0;
  virtual void Beep() = 0;
  // Local date and time under the user's locale: short date, a blank, the time of day.
  virtual std::string LocalDateTimeText() = 0;
  virtual uint32_t ClockSeed() = 0;

  // --- files ---
  virtual char PathSeparator() = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Reads at most `maxBytes`; a longer file gives TooLarge.
  virtual FileReadResult ReadFile(const std::string& path, size_t maxBytes) = 0;
  // Replaces the file as one step (old or new content survives, never a mix), creating the
  // folder when needed. Gives an empty string on success, else why it failed, for the player.
  virtual std::string WriteFileAtomically(const std::string& path, std::string_view bytes) = 0;
};

}  // namespace drovik
