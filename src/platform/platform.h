// The whole contract between the game and the machine it runs on, in five small interfaces: the
// window (its client area, where it stands and its events), the pointer, the clock, the modal
// boxes and the files. Backends: Qt (Linux), Win32, the browser, and the scripted fake the tests
// use. Nothing here may name a type of any backend.
//
// What every backend must do, beyond each call's own comment:
// - Speak pixels. The client area is the playfield, kFieldWidth x kFieldHeight of the game's own
//   pixels; positions are screen pixels (Geometry, MoveWindow, ClipCursor) or client pixels
//   (events, drawing). A screen that shows more device pixels per pixel zooms the playfield;
//   the game never sees it.
// - Deliver events only from the game's own calls: post what the window system says to an
//   EventQueue (platform/event_queue.h) and run it from PumpEvents, WaitForEvents and RunIdle,
//   never from inside a toolkit's callback. Tell the queue of SetMenuEnabled and of the pointer's
//   hold (HoldPointerIn on a clip, FreePointer on a release): it drops the clicks of disabled
//   items and clamps every pointer position into the lane.
// - Follow ShowWindow with a Painted event: the game's first paint draws the title block, seeds
//   the random numbers and loads the scores.
// - Present the visible surface as it is, opaque, at most once per display frame, no later than
//   the next wait after an Invalidate.
// - Draw text in pure white (0xFFFFFF) and nothing else: any other non-black pixel under the
//   pointer is a hit.
// - Keep Windows' display count for ShowCursor (DisplayCount does) and take a clip that covers
//   the whole screen for a release (CoversScreen says so).
// - End the program in EndNow and never return from it; give the pointer back, shown, on every
//   way out, EndNow included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/surface.h"

namespace drovik {

// A rectangle of screen pixels. Every edge is inclusive: the pointer held in {l, t, r, b} can
// stand on any pixel with l <= x <= r and t <= y <= b, so top == bottom holds it on one row.
struct Rect32 {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const Rect32&, const Rect32&) = default;
};

enum class WindowState { Normal, Minimized, Maximized };

// The game's own pixels: the playfield every backend gives the game, whatever the screen. The
// rules, their hits and every replay are stated for this size.
inline constexpr int32_t kFieldWidth = 450;
inline constexpr int32_t kFieldHeight = 300;

// Where the window stands, in screen pixels.
struct WindowGeometry {
  // The client area (the playfield): its top-left pixel on the screen and its size.
  int32_t clientLeft = 0;
  int32_t clientTop = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  // How many pixels of the window the window system shows above the client area: its title bar,
  // the menu bar and the frame's top edge, as measured. Empty where nothing of the kind stands
  // above the playfield on the screen (a page, a test): the game then places its lane as in a
  // window with the classic caption and menu bar.
  std::optional<int32_t> aboveClient;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  WindowState state = WindowState::Normal;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// Whether a pointer clip holding every pixel of a screen of this size asks for the pointer to be
// set free, as the game's release does; a backend then releases it for real rather than holding
// it in the screen it measured (which would shut it out of every other monitor).
inline bool CoversScreen(const Rect32& clip, int32_t screenWidth, int32_t screenHeight) {
  return clip.left <= 0 && clip.top <= 0 && clip.right >= screenWidth - 1 &&
         clip.bottom >= screenHeight - 1;
}

// The pointer's display count as Windows keeps it, for a backend whose system keeps none: hidden
// while below 0. Giving the pointer back on the way out lifts it to 0.
class DisplayCount {
 public:
  int32_t Change(bool show) { return count_ += show ? 1 : -1; }
  bool hidden() const { return count_ < 0; }
  void ShowAgain() {
    if (count_ < 0) count_ = 0;
  }

 private:
  int32_t count_ = 0;
};

// BitBlt raster operations the game uses.
inline constexpr uint32_t kSrcCopy = 0x00CC0020;

// Thrown by EndNow: unwinds the game to main(), running nothing else on the way.
struct ProgramEnd {
  int exitCode = 0;
};

class Window {
 public:
  virtual ~Window() = default;

  // --- events and waiting ---
  virtual void Attach(WindowEvents* handler) = 0;
  // Runs every pending window event to completion, each handler nested in this call.
  virtual void PumpEvents() = 0;
  // Sleeps until an event is pending or `timeoutMs` has passed, whichever comes first.
  virtual void WaitForEvents(uint32_t timeoutMs) = 0;
  // Waits for and runs events while the window is idle; returns only through ProgramEnd.
  virtual void RunIdle() = 0;
  // Ends the program at once: releases the pointer and shows it, then ends the program (throwing
  // ProgramEnd to main(), or, where nothing may unwind, stopping for good). Never returns.
  [[noreturn]] virtual void EndNow(int exitCode) = 0;

  // --- the client area ---
  virtual Surface& VisibleSurface() = 0;
  virtual Surface& PersistentSurface() = 0;
  // The visible surface changed; the backend presents it when it next may.
  virtual void Invalidate() = 0;
  // Windows' BitBlt between two of the window's surfaces (the only device contexts there are).
  virtual void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                      Surface& src, int32_t srcX, int32_t srcY, uint32_t rop) = 0;
  // Draws `utf8` in the window font, top-left at (x, y). Only glyph pixels change, and each to
  // pure white 0xFFFFFF: no smoothing, no other colour.
  virtual void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) = 0;
  virtual int32_t LineHeight() = 0;

  // --- the frame ---
  virtual WindowGeometry Geometry() = 0;
  // Places the window so that its client area's top-left pixel stands at (left, top) on the
  // screen; a window system that places windows itself may leave it where it is.
  virtual void MoveWindow(int32_t clientLeft, int32_t clientTop) = 0;
  // Shows the window. Its first paint must follow as a Painted event: the game draws its title
  // block, seeds its random numbers and loads the scores there.
  virtual void ShowWindow() = 0;
  virtual void SetMenuEnabled(MenuCommand command, bool enabled) = 0;
};

// The real pointer, through Windows' two calls for it.
class Pointer {
 public:
  virtual ~Pointer() = default;
  // Holds the pointer inside `rect` (screen pixels, inclusive edges) until the next call; a rect
  // that CoversScreen frees it.
  virtual void ClipCursor(const Rect32& rect) = 0;
  // Raises (show) or lowers the display count by one and gives the new count; the pointer shows
  // while the count is 0 or more (DisplayCount keeps it where the system does not).
  virtual int32_t ShowCursor(bool show) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Windows' GetTickCount: milliseconds since some fixed point, wrapping at 2^32.
  virtual uint32_t GetTickCount() = 0;
  // Local date and time under the user's locale: short date, a blank, the time of day.
  virtual std::string LocalDateTimeText() = 0;
  // A value that differs from one start of the program to the next, to seed the generator.
  virtual uint32_t ClockSeed() = 0;
};

// How a message box sets its text.
enum class BoxText {
  Plain,
  // Lines whose columns are lined up with blanks: a fixed-pitch font keeps them in place.
  Columns,
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Modal, OK only, no icon. Lines are separated by "\r".
  virtual void MessageBox(std::string_view text, std::string_view title, BoxText layout) = 0;
  // Modal, OK and Cancel, empty edit field; "" when cancelled or closed.
  virtual std::string InputBox(std::string_view prompt, std::string_view title) = 0;
  // The system's default beep.
  virtual void Beep() = 0;
};

struct FileReadResult {
  // Unreadable: something stands at the path but cannot be read (no permission, an I/O error, not
  // a regular file, a path too long); that is not damage, and it is never replaced.
  enum class Status { Ok, Missing, Unreadable, TooLarge } status = Status::Ok;
  std::string bytes;
  std::string why;  // for Unreadable: the system's reason, for the player
};

class FileStore {
 public:
  virtual ~FileStore() = default;
  // The folder the game keeps its data in (a path as bytes); nothing when the system names none.
  virtual std::optional<std::string> DataFolder() = 0;
  // `name` inside `folder`, with the system's separator.
  std::string PathIn(std::string_view folder, std::string_view name) const {
    std::string path(folder);
    path += separator_;
    path += name;
    return path;
  }
  // Whether anything but a folder may stand at `path`: false only when the system says that
  // nothing is there, so that a file it cannot even look at is still reported when read.
  virtual bool FileExists(const std::string& path) = 0;
  // Reads at most `maxBytes`; a longer file gives TooLarge. Never blocks on a special file.
  virtual FileReadResult ReadFile(const std::string& path, size_t maxBytes) = 0;

  // What to write, given the file as it is now; nothing leaves the file as it is.
  using Change = std::function<std::optional<std::string>(const FileReadResult& now)>;
  // Changes the file as one step under an exclusive lock that every game on the machine takes
  // for the same file: reads it as it is now (at most `maxBytes`), asks `change`, and replaces
  // the file with the answer (old or new content survives, never a mix; the folder is created
  // when needed). Writes through a symbolic link to its target, keeps an existing file's
  // permissions, and removes the temporary files of writers that died. Gives an empty string on
  // success (or when `change` wrote nothing), else why it failed, for the player.
  virtual std::string UpdateAtomically(const std::string& path, size_t maxBytes,
                                       const Change& change) = 0;

  // The names of the regular files directly in `folder` (not its folders), in no order; none when
  // it cannot be read. Every store lists: the replays folder is kept to its size through it.
  virtual std::vector<std::string> ListFolder(const std::string& folder) = 0;
  // Removes the file at `path`, and with it what the store keeps beside it for its updates (a
  // lock); false when the file could not be removed (nothing there is a failure too).
  virtual bool RemoveFile(const std::string& path) = 0;

 protected:
  explicit FileStore(char separator) : separator_(separator) {}

 private:
  char separator_;
};

// What one game is given to run on; a backend hands out its implementations of each.
struct Platform {
  Window& window;
  Pointer& pointer;
  Clock& clock;
  Dialogs& dialogs;
  FileStore& files;
};

}  // namespace drovik
