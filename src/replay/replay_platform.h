// A recorded run's platform: the window lives in memory (the same surfaces, BitBlt and hit tests
// as a backend's), and every call the game makes for input gets the next recorded answer of its
// kind; texts draw the pixels they drew when the run was recorded. Nothing reaches the screen,
// the pointer or the files.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "replay/replay_file.h"

namespace drovik {

// Thrown when the game asks for a tick reading the recording does not hold: the run goes on
// longer than the one recorded.
struct ReplayExhausted {};

class ReplayPlatform final : public Window,
                             public Pointer,
                             public Clock,
                             public Dialogs,
                             public FileStore {
 public:
  // `input` must outlive the platform.
  explicit ReplayPlatform(const ReplayInput& input);

  Platform platform() { return {*this, *this, *this, *this, *this}; }
  // Called after each tick reading, with it: lets a viewer keep the recorded pace.
  std::function<void(uint32_t tick)> paced;
  // Whether every recorded input was asked for.
  bool AllUsed() const;
  // Whether the game has given the held pointer back, as a run does once a hit ends it.
  bool released() const { return released_; }
  // The first recorded input the live platform could not have delivered (a pointer position off
  // the lane while the pointer is held on it); empty while there is none. It is delivered all
  // the same: the recording is played as it stands.
  const std::string& impossibleInput() const { return impossible_; }
  // The tick readings not yet asked for.
  size_t ticksLeft() const { return input_.ticks.size() - tick_; }

  // --- Window ---
  void Attach(WindowEvents* handler) override { handler_ = handler; }
  void PumpEvents() override { Pump(); }
  void WaitForEvents(uint32_t /*timeoutMs*/) override { Pump(); }
  void RunIdle() override { EndNow(0); }
  [[noreturn]] void EndNow(int exitCode) override {
    lane_.reset();
    throw ProgramEnd{exitCode};
  }
  Surface& VisibleSurface() override { return visible_.surface(); }
  Surface& PersistentSurface() override { return persistent_.surface(); }
  void Invalidate() override {}
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override {
    SoftwareBitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
  }
  void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) override;
  int32_t LineHeight() override;
  WindowGeometry Geometry() override;
  void MoveWindow(int32_t, int32_t) override {}
  void ShowWindow() override {}
  void SetMenuEnabled(MenuCommand, bool) override {}
  // A replayed run must not take the player's clipboard.
  void CopyText(std::string_view) override {}

  // --- Pointer: held as a backend's queue holds it, never moved or hidden ---
  void ClipCursor(const Rect32& rect) override;
  int32_t ShowCursor(bool show) override { return displayCount_ += show ? 1 : -1; }

  // --- Clock ---
  uint32_t GetTickCount() override;
  std::string LocalDateTimeText() override;
  uint32_t ClockSeed() override { return 0; }

  // --- Dialogs ---
  void MessageBox(std::string_view, std::string_view, BoxText) override {}
  std::string InputBox(std::string_view prompt, std::string_view title) override;
  void Beep() override {}

  // --- FileStore: no data folder, so a replay never reads or writes the player's files ---
  std::optional<std::string> DataFolder() override { return std::nullopt; }
  bool FileExists(const std::string&) override { return false; }
  FileReadResult ReadFile(const std::string&, size_t) override {
    return {FileReadResult::Status::Missing, {}, {}};
  }
  std::string UpdateAtomically(const std::string&, size_t, const Change&) override {
    return "a replay saves nothing";
  }
  std::vector<std::string> ListFolder(const std::string&) override { return {}; }
  bool RemoveFile(const std::string&) override { return false; }

 private:
  void Pump();
  void Deliver(const WindowEvent& event);
  void Impossible(std::string what);

  const ReplayInput& input_;
  OwnedSurface visible_;
  OwnedSurface persistent_;
  WindowEvents* handler_ = nullptr;
  int32_t displayCount_ = 0;
  uint32_t pumps_ = 0;
  size_t tick_ = 0, event_ = 0, geometry_ = 0, lineHeight_ = 0, dateTime_ = 0, answer_ = 0,
         text_ = 0;
  // The window as the game last asked for it: where the client area stands for a clip.
  WindowGeometry lastGeometry_;
  // The lane the pointer is held on, in client pixels, as EventQueue::HoldPointerIn keeps it.
  std::optional<Rect32> lane_;
  bool released_ = false;
  std::string impossible_;
};

// The largest field a replay's state may name, so that a damaged one cannot take the memory.
inline constexpr int32_t kMaxReplayFieldPx = 4096;
// Whether `input` can be played: its first geometry gives a client area no larger than the
// game's field, as every backend's window is (a fixed frame holds the field and no more). The
// replay's surfaces are that area, so what a step of the run costs is bounded as the game's is.
bool PlayableField(const ReplayInput& input);

}  // namespace drovik
