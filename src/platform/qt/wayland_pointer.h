// Holds the pointer in a rectangle of the game's window on Qt's Wayland plugin, where there is
// no grab: the compositor is asked to confine it (zwp_pointer_constraints_v1), and says when it
// does. Elsewhere, and where the compositor lacks the protocol, it is not available and the
// game's own clamping is all that holds the mark; the latter is said once on stderr.
#pragma once

#include <QRect>

#include <cstdint>

class QWindow;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;
struct zwp_confined_pointer_v1;
struct zwp_pointer_constraints_v1;

namespace drovik::qt {

class WaylandPointer {
 public:
  WaylandPointer();
  ~WaylandPointer();
  WaylandPointer(const WaylandPointer&) = delete;
  WaylandPointer& operator=(const WaylandPointer&) = delete;

  bool available() const { return constraints_ != nullptr; }
  bool requested() const { return confined_ != nullptr; }
  // Whether the compositor confines the pointer now. It may wait for the pointer to come into
  // the rectangle first, or (mutter, KWin) confine only a pointer that stood in it when asked.
  bool Held();
  // Reads what the compositor said, and asks again for a confinement not granted once the
  // pointer is seen in its rectangle: mutter and KWin decide when asked, and do not look again
  // as the pointer moves.
  void Update();
  // Confines the pointer to `area` (the device pixels of the window's content, its top left at
  // 0, 0) until Release, also across the pointer leaving and entering the window again. The
  // compositor takes surface coordinates, each `scale` device pixels a side: the region is the
  // surface pixels wholly inside the area, and at least the one row and column it starts on.
  void Confine(QWindow* window, const QRect& area);
  void Release();

  // Called by the registry's and the confinement's listeners.
  void Announce(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  void SetHeld(bool held) { held_ = held; }
  void Entered(wl_surface* surface, double x, double y);
  void Left() {
    over_ = nullptr;
    askedInside_ = false;
  }
  void Moved(double x, double y);

 private:
  wl_display* display_ = nullptr;
  // Our objects' events go to a queue of our own, so that Qt's dispatching never sees them.
  wl_event_queue* queue_ = nullptr;
  wl_display* wrapper_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_seat* seat_ = nullptr;
  uint32_t seatVersion_ = 0;
  wl_pointer* pointer_ = nullptr;
  zwp_pointer_constraints_v1* constraints_ = nullptr;
  zwp_confined_pointer_v1* confined_ = nullptr;
  bool held_ = false;
  // What was asked: the surface and its rectangle, in surface coordinates.
  wl_surface* surface_ = nullptr;
  QRect region_;
  // Where the pointer is, as our own wl_pointer hears it: the surface it is over, if any.
  wl_surface* over_ = nullptr;
  double x_ = 0;
  double y_ = 0;
  // Whether the pointer has stood in the rectangle all along since the last ask; asking again
  // then would change nothing.
  bool askedInside_ = false;

  bool Inside() const;
  void Ask();
};

}  // namespace drovik::qt
