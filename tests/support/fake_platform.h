// A scripted platform for tests: a clock the test sets, events delivered at chosen PumpEvents
// calls, canned answers for the boxes, files kept in memory, a log of every call, and the same
// pixel buffers, BitBlt and event plumbing as the real backends.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_queue.h"
#include "platform/platform.h"

namespace drovik::test {

struct ShownBox {
  std::string title;
  std::string text;
  BoxText layout = BoxText::Plain;
};

class FakePlatform : public Window, public Pointer, public Clock, public Dialogs, public FileStore {
 public:
  FakePlatform(int32_t clientWidth = kFieldWidth, int32_t clientHeight = kFieldHeight);

  // Every interface of the fake, for a game to run on.
  Platform platform() { return {*this, *this, *this, *this, *this}; }

  // --- script ---
  uint32_t tick = 1000;
  uint32_t tickStepPerRead = 0;  // added after every GetTickCount, to model time passing
  WindowGeometry geometry;
  std::optional<std::string> dataFolder = "/data";
  std::string now = "2026/12/16 15:00:00";
  uint32_t seed = 12345;
  std::deque<std::string> inputAnswers;  // "" once exhausted
  // The files, by path. A path missing here does not exist.
  std::map<std::string, std::string> files;
  // Paths that exist but cannot be read, with the reason the system gives.
  std::map<std::string, std::string> unreadable;
  // Runs inside UpdateAtomically, under its lock, before the file is read: another game's save.
  std::function<void(FakePlatform&)> beforeUpdate;
  // Makes the next writes fail with this reason, while not empty.
  std::string writeFailure;
  // Runs at the start of PumpEvents call number n (counted from 1), before queued events.
  std::function<void(FakePlatform&, int n)> onPump;
  void Post(const WindowEvent& event) { queue_.Post(event); }
  // Delivers `event` during PumpEvents call number `n`.
  void PostAt(int n, const WindowEvent& event) { scheduled_[n].push_back(event); }

  // --- what happened ---
  std::vector<std::string> log;
  std::vector<ShownBox> boxes;
  std::vector<ShownBox> inputBoxes;
  int32_t displayCount = 0;
  Rect32 clip{};
  bool clipped = false;  // a clip narrower than the screen is in force
  int pumpCount = 0;
  bool ended = false;
  int exitCode = -1;
  int beeps = 0;
  std::vector<uint32_t> waits;
  std::vector<std::string> copied;  // every text put on the clipboard, oldest first
  bool Hidden() const { return displayCount < 0; }
  bool MenuEnabled(MenuCommand command) const { return queue_.MenuEnabled(command); }
  int Count(const std::string& prefix) const;
  // Client pixel to screen pixel, as the pointer sees it.
  int32_t ClientOriginX() const { return geometry.clientLeft; }
  int32_t ClientOriginY() const { return geometry.clientTop; }

  // --- Window ---
  void Attach(WindowEvents* handler) override { queue_.Attach(handler); }
  void PumpEvents() override;
  void WaitForEvents(uint32_t timeoutMs) override;
  void RunIdle() override;
  [[noreturn]] void EndNow(int exitCode) override;
  Surface& VisibleSurface() override { return visible_.surface(); }
  Surface& PersistentSurface() override { return persistent_.surface(); }
  void Invalidate() override {}
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override;
  void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) override;
  int32_t LineHeight() override { return kLineHeight; }
  WindowGeometry Geometry() override;
  void MoveWindow(int32_t clientLeft, int32_t clientTop) override;
  void ShowWindow() override;
  void SetMenuEnabled(MenuCommand command, bool enabled) override;
  void CopyText(std::string_view utf8) override { copied.emplace_back(utf8); }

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

  // --- FileStore ---
  std::optional<std::string> DataFolder() override { return dataFolder; }
  bool FileExists(const std::string& path) override;
  FileReadResult ReadFile(const std::string& path, size_t maxBytes) override;
  std::string UpdateAtomically(const std::string& path, size_t maxBytes,
                               const Change& change) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;

  // The fake font: every character is a cell this wide; all but a blank fill a box inside it.
  static constexpr int32_t kCellWidth = 8;
  static constexpr int32_t kLineHeight = 16;

 private:
  OwnedSurface visible_;
  OwnedSurface persistent_;
  EventQueue queue_;
  std::map<int, std::vector<WindowEvent>> scheduled_;
};

}  // namespace drovik::test
