/*
 * Hands queued window events to the attached handler, oldest first. RunPending takes them off one
 * at a time and Deliver turns each into a handler call. The lane and the enabled commands are
 * consulted only then, so a change one handler makes applies to events already waiting.
 */
#include "platform/event_queue.h"

#include <algorithm>

namespace drovik {

void EventQueue::SetMenuEnabled(MenuCommand command, bool enabled) {
  enabled_[static_cast<size_t>(command)] = enabled;
}

bool EventQueue::MenuEnabled(MenuCommand command) const {
  return enabled_[static_cast<size_t>(command)];
}

// Converted once, here: a screen left of 300 with the client area at 100 is kept as 200.
void EventQueue::HoldPointerIn(const Rect32& screenRect, int32_t clientLeft, int32_t clientTop) {
  lane_ = Rect32{screenRect.left - clientLeft, screenRect.top - clientTop,
                 screenRect.right - clientLeft, screenRect.bottom - clientTop};
}

void EventQueue::RunPending() {
  while (!pending_.empty()) {
    // Copied and removed before delivery: a handler that pumps again would otherwise be given the
    // same event.
    const WindowEvent event = pending_.front();
    pending_.pop_front();
    Deliver(event);
  }
}

void EventQueue::Deliver(const WindowEvent& event) {
  if (handler_ == nullptr) return;
  WindowEvents& to = *handler_;
  std::visit(Visit{
                 [&](const PointerMoved& move) {
                   float x = move.x, y = move.y;
                   if (lane_) {
                     const auto hold = [](float v, int32_t low, int32_t high) {
                       // std::clamp needs its low bound not above its high one, so an inverted
                       // lane of 10 to 4 holds at 10.
                       return std::clamp(v, static_cast<float>(low),
                                         static_cast<float>(std::max(low, high)));
                     };
                     x = hold(x, lane_->left, lane_->right);
                     y = hold(y, lane_->top, lane_->bottom);
                   }
                   to.MouseMove(move.buttons, move.shift, x, y);
                 },
                 [&](const KeyPressed& key) { to.KeyDown(key.keyCode, key.shift); },
                 [&](const MenuChosen& chosen) {
                   if (MenuEnabled(chosen.command)) to.Click(chosen.command);
                 },
                 [&](const Painted&) { to.Paint(); },
                 [&](const CloseAsked&) { to.Close(); },
             },
             event);
}

}  // namespace drovik
