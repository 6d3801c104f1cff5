// The one path from a window system to the game: a backend posts what happens to the window as it
// happens, and the events reach the handlers only when the game pumps (PumpEvents, the idle wait),
// never from inside a toolkit callback, so that a handler may nest, block and end the program
// without a frame of the toolkit on the stack.
#pragma once

#include <array>
#include <deque>
#include <optional>

#include "platform/events.h"
#include "platform/platform.h"

namespace drovik {

class EventQueue {
 public:
  void Attach(WindowEvents* handler) { handler_ = handler; }
  void Post(const WindowEvent& event) { pending_.push_back(event); }
  bool empty() const { return pending_.empty(); }

  // A disabled command is dropped, also one chosen before the item was disabled.
  void SetMenuEnabled(MenuCommand command, bool enabled);
  bool MenuEnabled(MenuCommand command) const;

  // From now on every pointer position the game hears of lies inside `screenRect` (inclusive
  // edges), given the client area's top-left corner on the screen: where the window system
  // cannot hold the real pointer there, the game still sees it held.
  void HoldPointerIn(const Rect32& screenRect, int32_t clientLeft, int32_t clientTop);
  void FreePointer() { lane_.reset(); }

  // Runs every pending event. A handler may pump again: the nested call carries on with the same
  // queue, and whatever it leaves runs here afterwards.
  void RunPending();

 private:
  void Deliver(const WindowEvent& event);

  WindowEvents* handler_ = nullptr;
  std::deque<WindowEvent> pending_;
  std::array<bool, kMenuBar.size()> enabled_{true, true, true, true};
  std::optional<Rect32> lane_;  // in client pixels
};

}  // namespace drovik
