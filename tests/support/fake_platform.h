// A scripted platform for tests: a clock the test sets, events delivered at chosen PumpEvents
// calls, canned answers for the boxes, a log of every call, and the same pixel buffers and
// BitBlt as the real backends.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform.h"

namespace drovik::test {

struct MouseMoveEvent {
  float x, y;
};
struct KeyDownEvent {
  int16_t keyCode;
  int16_t shift = 0;
};
struct ClickEvent {
  MenuItem item;
};
struct PaintEvent {};
struct CloseEvent {};
using FakeEvent = std::variant<MouseMoveEvent, KeyDownEvent, ClickEvent, PaintEvent, CloseEvent>;

struct ShownBox {
  std::string title;
  std::string text;
};

class FakePlatform : public Platform {
 public:
  FakePlatform(int32_t clientWidth = 450, int32_t clientHeight = 300);

  // --- script ---
  uint32_t tick = 1000;
  uint32_t tickStepPerRead = 0;  // added after every GetTickCount, to model time passing
  WindowGeometry geometry;
  std::string windowsDir = "/nonexistent";
  std::string now = "2026/12/16 15:00:00";
  uint32_t seed = 12345;
  std::deque<std::string> inputAnswers;  // "" once exhausted
  // Runs at the start of PumpEvents call number n (counted from 1), before queued events.
  std::function<void(FakePlatform&, int n)> onPump;
  void Post(FakeEvent event) { queue_.push_back(std::move(event)); }
  // Delivers `event` during PumpEvents call number `n`.
  void PostAt(int n, FakeEvent event) { scheduled_[n].push_back(std::move(event)); }

  // --- what happened ---
  std::vector<std::string> log;
  std::vector<ShownBox> boxes;
  std::vector<ShownBox> inputBoxes;
  int32_t displayCount = 0;
  Rect32 clip{};
  bool clipped = false;  // a clip narrower than the screen is in force
  std::map<MenuItem, bool> menuEnabled{{MenuItem::Start, true},
                                       {MenuItem::ScList, true},
                                       {MenuItem::Ext, true},
                                       {MenuItem::Ver, true}};
  int pumpCount = 0;
  bool ended = false;
  int exitCode = -1;
  int beeps = 0;
  std::vector<uint32_t> waits;
  bool Hidden() const { return displayCount < 0; }
  int Count(const std::string& prefix) const;
  // Client pixel to screen pixel, as the pointer sees it.
  int32_t ClientOriginX() const;
  int32_t ClientOriginY() const;

  // --- Platform ---
  uint32_t GetTickCount() override;
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override;
  void ClipCursor(const Rect32& rect) override;
  int32_t ShowCursor(bool show) override;
  uint32_t GetWindowsDirectoryA(char* buffer, uint32_t size) override;
  void Attach(WindowEvents* events) override { events_ = events; }
  Surface& VisibleSurface() override { return visible_.surface(); }
  Surface& PersistentSurface() override { return persistent_.surface(); }
  void Invalidate() override {}
  WindowGeometry Geometry() override;
  void MoveWindow(int32_t outerLeftTwips, int32_t outerTopTwips) override;
  void ShowWindow() override;
  void SetMenuEnabled(MenuItem item, bool enabled) override;
  void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) override;
  int32_t LineHeight() override { return kLineHeight; }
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

  // The fake font: every character is a cell this wide; all but a blank fill a box inside it.
  static constexpr int32_t kCellWidth = 8;
  static constexpr int32_t kLineHeight = 16;

 private:
  void Dispatch(const FakeEvent& event);

  OwnedSurface visible_;
  OwnedSurface persistent_;
  WindowEvents* events_ = nullptr;
  std::deque<FakeEvent> queue_;
  std::map<int, std::vector<FakeEvent>> scheduled_;
};

}  // namespace drovik::test
