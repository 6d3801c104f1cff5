// Records runs at the platform seam, the same for every backend: a platform that passes each
// call on to the real one and, from BeginRun to FinishRun, keeps what the game took from it that
// can change the run (tick readings, the events its handlers got, the window's geometry, the line
// height, the local time, the name box's answers, and the pixels each text drew, so that a replay
// needs no font).
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "replay/replay_file.h"

namespace drovik {

class RecordingPlatform final : public Window,
                                public Pointer,
                                public Clock,
                                public Dialogs,
                                public FileStore,
                                public WindowEvents {
 public:
  RecordingPlatform(Platform inner, std::string gameVersion);

  Platform platform() { return {*this, *this, *this, *this, *this}; }
  bool recording() const { return recording_; }
  // Starts recording a run that starts from `gameState`, the game's own bytes kept unread.
  void BeginRun(std::string gameState);
  // Ends the recording and gives it; nothing when none was in progress. The result fields are
  // left empty for whoever knows how the run ended.
  std::optional<ReplayFile> FinishRun();
  // The run being recorded, so far.
  const ReplayFile& current() const { return replay_; }

  // --- Window ---
  void Attach(WindowEvents* handler) override;
  void PumpEvents() override;
  void WaitForEvents(uint32_t timeoutMs) override;
  void RunIdle() override { inner_.window.RunIdle(); }
  [[noreturn]] void EndNow(int exitCode) override;
  Surface& VisibleSurface() override { return inner_.window.VisibleSurface(); }
  Surface& PersistentSurface() override { return inner_.window.PersistentSurface(); }
  void Invalidate() override { inner_.window.Invalidate(); }
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override {
    inner_.window.BitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
  }
  void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) override;
  int32_t LineHeight() override;
  WindowGeometry Geometry() override;
  void MoveWindow(int32_t left, int32_t top) override { inner_.window.MoveWindow(left, top); }
  void ShowWindow() override { inner_.window.ShowWindow(); }
  void SetMenuEnabled(MenuCommand command, bool enabled) override {
    inner_.window.SetMenuEnabled(command, enabled);
  }

  // --- Pointer ---
  void ClipCursor(const Rect32& rect) override { inner_.pointer.ClipCursor(rect); }
  int32_t ShowCursor(bool show) override { return inner_.pointer.ShowCursor(show); }

  // --- Clock ---
  uint32_t GetTickCount() override;
  std::string LocalDateTimeText() override;
  uint32_t ClockSeed() override { return inner_.clock.ClockSeed(); }

  // --- Dialogs ---
  void MessageBox(std::string_view text, std::string_view title, BoxText layout) override {
    inner_.dialogs.MessageBox(text, title, layout);
  }
  std::string InputBox(std::string_view prompt, std::string_view title) override;
  void Beep() override { inner_.dialogs.Beep(); }

  // --- FileStore: only the game-over save uses it during a run, and it changes nothing shown ---
  std::optional<std::string> DataFolder() override { return inner_.files.DataFolder(); }
  bool FileExists(const std::string& path) override { return inner_.files.FileExists(path); }
  FileReadResult ReadFile(const std::string& path, size_t maxBytes) override {
    return inner_.files.ReadFile(path, maxBytes);
  }
  std::string UpdateAtomically(const std::string& path, size_t maxBytes,
                               const Change& change) override {
    return inner_.files.UpdateAtomically(path, maxBytes, change);
  }
  std::vector<std::string> ListFolder(const std::string& folder) override {
    return inner_.files.ListFolder(folder);
  }
  bool RemoveFile(const std::string& path) override { return inner_.files.RemoveFile(path); }

  // --- WindowEvents: what the backend's queue delivers, on its way to the game ---
  void Paint() override;
  void MouseMove(int16_t button, int16_t shift, float x, float y) override;
  void KeyDown(int16_t keyCode, int16_t shift) override;
  void Click(MenuCommand command) override;
  void Close() override;

 private:
  void Delivered(const WindowEvent& event);

  Platform inner_;
  std::string gameVersion_;
  WindowEvents* game_ = nullptr;
  bool recording_ = false;
  uint32_t pumps_ = 0;
  ReplayFile replay_;
};

}  // namespace drovik
