#include "bench/virtual_time_platform.h"

#include <algorithm>

namespace drovik::bench {

namespace {

// The Qt backend's pace: a display frame, the wait after which a change is shown even from inside
// a play step, and how often the pumps ask the window system for what came in.
constexpr uint64_t kFrameMs = 16;
constexpr uint64_t kOverdueMs = 3 * kFrameMs;
constexpr uint64_t kPollUs = 1000;

}  // namespace

VirtualTimePlatform::VirtualTimePlatform(uint32_t seed, VirtualTiming timing)
    : timing_(timing), random_(seed) {
  nextMoveUs_ = std::uniform_int_distribution<uint32_t>(0, timing_.maxMoveGapUs)(random_);
}

void VirtualTimePlatform::PumpEvents() {
  if (nowUs_ - polledUs_ >= kPollUs) {
    polledUs_ = nowUs_;
    MoveIfDue();
  }
  FakePlatform::PumpEvents();
  if (MsSincePresent() >= kOverdueMs) Present();
}

void VirtualTimePlatform::WaitForEvents(uint32_t timeoutMs) {
  // Counted in whole ticks from the tick the caller read, as the Qt backend counts it.
  const uint64_t dueUs = (nowUs_ / 1000 + timeoutMs) * 1000;
  Present();
  uint64_t waitMs = dueUs > nowUs_ ? (dueUs - nowUs_ + 999) / 1000 : 0;
  if (dirty_) waitMs = std::min(waitMs, kFrameMs - std::min(MsSincePresent(), kFrameMs));
  if (waitMs > 0) {
    const uint64_t wakeUs =
        nowUs_ + waitMs * 1000 +
        std::uniform_int_distribution<uint32_t>(0, timing_.maxTimerLateUs)(random_);
    if (nextMoveUs_ <= wakeUs) {
      // The mouse's report wakes the wait early.
      nowUs_ = std::max(nowUs_, nextMoveUs_);
      polledUs_ = nowUs_;
      MoveIfDue();
    } else {
      nowUs_ = wakeUs;
    }
  }
  Present();
}

void VirtualTimePlatform::BitBlt(Surface& dst, int32_t x, int32_t y, int32_t width, int32_t height,
                                 Surface& src, int32_t srcX, int32_t srcY, uint32_t rop) {
  SoftwareBitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
  if (&dst == &VisibleSurface()) dirty_ = true;
  nowUs_ += timing_.blitUs;
}

void VirtualTimePlatform::DrawText(Surface& target, int32_t x, int32_t y, std::string_view utf8) {
  if (textFrom_ != nullptr) {
    textFrom_->DrawText(target, x, y, utf8);
  } else {
    FakePlatform::DrawText(target, x, y, utf8);
  }
  if (&target == &VisibleSurface()) dirty_ = true;
}

int32_t VirtualTimePlatform::LineHeight() {
  return textFrom_ != nullptr ? textFrom_->LineHeight() : FakePlatform::LineHeight();
}

uint32_t VirtualTimePlatform::GetTickCount() {
  return tick + static_cast<uint32_t>(nowUs_ / 1000);
}

void VirtualTimePlatform::MoveIfDue() {
  if (nowUs_ < nextMoveUs_) return;
  // Reports that came while nobody asked are one move by the time they are read.
  std::uniform_int_distribution<uint32_t> gap(timing_.minMoveGapUs, timing_.maxMoveGapUs);
  while (nextMoveUs_ <= nowUs_) nextMoveUs_ += gap(random_);
  if (!clipped || !mover_) return;
  if (const std::optional<float> x = mover_())
    Post(PointerMoved{0, 0, *x, static_cast<float>(LaneRow())});
}

void VirtualTimePlatform::Present() {
  if (!dirty_ || MsSincePresent() < kFrameMs) return;
  dirty_ = false;
  presentedUs_ = nowUs_;
  nowUs_ += timing_.presentUs;
}

}  // namespace drovik::bench
