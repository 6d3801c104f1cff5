// Holds the real pointer inside a screen rectangle and hides it there, on X11; where the window
// system offers no such thing (Wayland, offscreen) every call does nothing and says so.
#pragma once

#include <QRect>
#include <QWindow>

#include <cstdint>

struct xcb_connection_t;

namespace drovik::qt {

class PointerConfinement {
 public:
  PointerConfinement();
  ~PointerConfinement();
  PointerConfinement(const PointerConfinement&) = delete;
  PointerConfinement& operator=(const PointerConfinement&) = delete;

  bool available() const { return connection_ != nullptr; }
  bool confined() const { return grabbed_; }
  // Moves the pointer into `area` (device pixels of the X screen), then keeps it there with an
  // active grab for `owner`, which receives every pointer event meanwhile. Waits up to
  // `patienceMs` for another client's grab to end. Gives whether the pointer is held.
  bool Confine(const QRect& area, WId owner, bool hidden, int patienceMs);
  // Hides or shows the pointer while it is held (the grab's cursor wins over every window's).
  void SetHidden(bool hidden);
  void Release();

 private:
  uint32_t BlankCursor();
  bool TryGrab(WId owner, bool hidden);

  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  uint32_t laneWindow_ = 0;
  uint32_t blankCursor_ = 0;
  bool grabbed_ = false;
};

}  // namespace drovik::qt
