// The test platform on a virtual clock, so that minutes of play take seconds: time passes only
// while the game waits, blits or presents. It wakes the game as the Qt backend does (at the step's
// deadline, at the next display frame while a change waits to be shown, at a pointer move), and
// a mouse moves the pointer on the lane 60 to 100 times a second, to wherever `mover` says.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>

#include "support/fake_platform.h"

namespace drovik::bench {

// What the machine's time is spent on, in microseconds.
struct VirtualTiming {
  uint32_t minMoveGapUs = 10'000;  // a mouse reporting 100 times a second
  uint32_t maxMoveGapUs = 16'667;  // and 60 times a second
  uint32_t blitUs = 10;            // one block transfer on the playfield
  uint32_t presentUs = 300;        // putting the client area on the screen
  uint32_t maxTimerLateUs = 250;   // a timed wake-up comes this much late at most
};

class VirtualTimePlatform final : public test::FakePlatform {
 public:
  // The pointer's next x in client pixels while it is held in the lane; nothing: it stays.
  using Mover = std::function<std::optional<float>()>;

  VirtualTimePlatform(uint32_t seed, VirtualTiming timing);

  uint64_t nowUs() const { return nowUs_; }
  void SetMover(Mover mover) { mover_ = std::move(mover); }
  // Texts drawn by another backend's font instead of the fake's boxes.
  void TakeTextFrom(Window* window) { textFrom_ = window; }
  // The lane the pointer is held in, in client pixels; valid while `clipped`.
  int32_t LaneLeft() const { return clip.left - ClientOriginX(); }
  int32_t LaneRight() const { return clip.right - ClientOriginX(); }
  int32_t LaneRow() const { return clip.top - ClientOriginY(); }

  void PumpEvents() override;
  void WaitForEvents(uint32_t timeoutMs) override;
  void Invalidate() override { dirty_ = true; }
  void BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height, Surface& src,
              int32_t srcX, int32_t srcY, uint32_t rop) override;
  void DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) override;
  int32_t LineHeight() override;
  uint32_t GetTickCount() override;

 private:
  // The mouse's report due by now, if any, goes into the queue.
  void MoveIfDue();
  // As the Qt backend: a waiting change is shown once a display frame has passed since the last.
  void Present();
  uint64_t MsSincePresent() const { return (nowUs_ - presentedUs_) / 1000; }

  VirtualTiming timing_;
  std::mt19937 random_;
  Mover mover_;
  Window* textFrom_ = nullptr;
  uint64_t nowUs_ = 0;
  uint64_t nextMoveUs_ = 0;
  uint64_t presentedUs_ = 0;
  uint64_t polledUs_ = 0;  // when the pumps last asked the window system
  bool dirty_ = false;
};

}  // namespace drovik::bench
