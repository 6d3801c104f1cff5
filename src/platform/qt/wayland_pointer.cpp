#include "platform/qt/wayland_pointer.h"

#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <QGuiApplication>
#include <QWindow>

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "pointer-constraints-unstable-v1-client-protocol.h"

namespace drovik::qt {

namespace {

void Announce(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  static_cast<WaylandPointer*>(data)->Announce(registry, name, interface, version);
}

void Remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{Announce, Remove};

void Confined(void* data, zwp_confined_pointer_v1*) {
  static_cast<WaylandPointer*>(data)->SetHeld(true);
}

void Unconfined(void* data, zwp_confined_pointer_v1*) {
  static_cast<WaylandPointer*>(data)->SetHeld(false);
}

constexpr zwp_confined_pointer_v1_listener kConfinedListener{Confined, Unconfined};

// Only where the pointer stands matters here; the toolkit's own wl_pointer does the rest.
void PointerEntered(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
  static_cast<WaylandPointer*>(data)->Entered(surface, wl_fixed_to_double(x),
                                              wl_fixed_to_double(y));
}
void PointerLeft(void* data, wl_pointer*, uint32_t, wl_surface*) {
  static_cast<WaylandPointer*>(data)->Left();
}
void PointerMoved(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  static_cast<WaylandPointer*>(data)->Moved(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

// Every event of a version 5 pointer, the newest this seat is bound at; the members for later
// versions, which vary with the installed headers, stay empty.
constexpr wl_pointer_listener kPointerListener = [] {
  wl_pointer_listener listener{};
  listener.enter = PointerEntered;
  listener.leave = PointerLeft;
  listener.motion = PointerMoved;
  listener.button = PointerButton;
  listener.axis = PointerAxis;
  listener.frame = PointerFrame;
  listener.axis_source = PointerAxisSource;
  listener.axis_stop = PointerAxisStop;
  listener.axis_discrete = PointerAxisDiscrete;
  return listener;
}();

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version) {
  return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

}  // namespace

WaylandPointer::WaylandPointer() {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (native != nullptr)
    display_ = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  if (display_ == nullptr) return;
  queue_ = wl_display_create_queue(display_);
  wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
  registry_ = wl_display_get_registry(wrapper_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  wl_display_roundtrip_queue(display_, queue_);
  if (constraints_ == nullptr || compositor_ == nullptr || seat_ == nullptr) {
    std::fputs(
        "drovik: the Wayland compositor offers no pointer constraints "
        "(zwp_pointer_constraints_v1), so the pointer is not held; the mark is kept on the "
        "lane all the same\n",
        stderr);
    if (constraints_ != nullptr) zwp_pointer_constraints_v1_destroy(constraints_);
    constraints_ = nullptr;
  }
}

WaylandPointer::~WaylandPointer() {
  if (display_ == nullptr) return;
  Release();
  const bool releasable = seatVersion_ >= WL_SEAT_RELEASE_SINCE_VERSION;
  if (pointer_ != nullptr) {
    if (releasable) {
      wl_pointer_release(pointer_);
    } else {
      wl_pointer_destroy(pointer_);
    }
  }
  if (constraints_ != nullptr) zwp_pointer_constraints_v1_destroy(constraints_);
  if (seat_ != nullptr) {
    if (releasable) {
      wl_seat_release(seat_);
    } else {
      wl_seat_destroy(seat_);
    }
  }
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  wl_registry_destroy(registry_);
  wl_proxy_wrapper_destroy(wrapper_);
  wl_display_flush(display_);
  wl_event_queue_destroy(queue_);
}

void WaylandPointer::Announce(wl_registry* registry, uint32_t name, const char* interface,
                              uint32_t version) {
  if (std::strcmp(interface, zwp_pointer_constraints_v1_interface.name) == 0) {
    constraints_ =
        Bind<zwp_pointer_constraints_v1>(registry, name, zwp_pointer_constraints_v1_interface, 1);
  } else if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    compositor_ = Bind<wl_compositor>(registry, name, wl_compositor_interface, 1);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat_ == nullptr) {
    // From version 5 on the seat and pointer have release requests, so nothing of ours
    // outlives its use on the server.
    seatVersion_ = std::min<uint32_t>(version, 5);
    seat_ = Bind<wl_seat>(registry, name, wl_seat_interface, seatVersion_);
  }
}

void WaylandPointer::Confine(QWindow* window, const QRect& area) {
  if (!available() || window == nullptr || window->handle() == nullptr || area.isEmpty()) return;
  // Only one constraint a surface: asking again while one stands is a protocol error, which
  // would end the connection.
  Release();
  auto* surface = static_cast<wl_surface*>(
      QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
  if (surface == nullptr) return;
  // Asked for now, when the seat surely has a pointer: one asked for before would stay inert.
  // The compositor says where the pointer enters our surface on a new one too.
  if (pointer_ == nullptr) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  }
  // The buffer's scale: device pixels a side of one surface coordinate (Qt's own scale factor
  // from the environment is already in the surface's coordinates).
  const int scale = std::max(1, static_cast<int>(window->handle()->devicePixelRatio()));
  const auto inside = [scale](int first, int last) {
    const int from = (first + scale - 1) / scale;
    return std::pair{from, std::max(from + 1, (last + 1) / scale)};
  };
  const auto [left, right] = inside(area.left(), area.right());
  const int top = area.top() / scale;
  const int bottom = std::max(top + 1, (area.bottom() + 1) / scale);
  // The surface's coordinates include decorations Qt draws itself.
  const QMargins frame = window->handle()->frameMargins();
  // Where Qt draws the frame itself, it hands the window only positions that round to a pixel
  // short of the content's right and bottom edges by the frame's width there (what lies between
  // reaches nothing), and a confined pointer may stand on the rectangle's far edges: a rectangle
  // reaching into that band stops before it.
  const QSize content = window->handle()->geometry().size() / scale;
  const int shortRight =
      frame.right() > 0 ? std::min(right, content.width() - frame.right() - 1) : right;
  const int shortBottom =
      frame.bottom() > 0 ? std::min(bottom, content.height() - frame.bottom() - 1) : bottom;
  surface_ = surface;
  region_ = QRect(left + frame.left(), top + frame.top(), std::max(1, shortRight - left),
                  std::max(1, shortBottom - top));
  Ask();
}

void WaylandPointer::Ask() {
  wl_region* region = wl_compositor_create_region(compositor_);
  wl_region_add(region, region_.x(), region_.y(), region_.width(), region_.height());
  confined_ = zwp_pointer_constraints_v1_confine_pointer(
      constraints_, surface_, pointer_, region, ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
  zwp_confined_pointer_v1_add_listener(confined_, &kConfinedListener, this);
  wl_region_destroy(region);
  wl_display_flush(display_);
  askedInside_ = Inside();
}

bool WaylandPointer::Inside() const {
  return over_ != nullptr && over_ == surface_ &&
         region_.contains(static_cast<int>(std::floor(x_)), static_cast<int>(std::floor(y_)));
}

void WaylandPointer::Entered(wl_surface* surface, double x, double y) {
  over_ = surface;
  Moved(x, y);
}

void WaylandPointer::Moved(double x, double y) {
  x_ = x;
  y_ = y;
  if (!Inside()) askedInside_ = false;
}

void WaylandPointer::Update() {
  if (confined_ == nullptr) return;
  wl_display_dispatch_queue_pending(display_, queue_);
  if (held_ || askedInside_ || !Inside()) return;
  // Only one constraint a surface: the old one goes first.
  zwp_confined_pointer_v1_destroy(confined_);
  confined_ = nullptr;
  Ask();
}

bool WaylandPointer::Held() {
  if (confined_ == nullptr) return false;
  // Qt reads the connection; what it read for our queue waits here until dispatched.
  wl_display_dispatch_queue_pending(display_, queue_);
  return held_;
}

void WaylandPointer::Release() {
  held_ = false;
  askedInside_ = false;
  if (confined_ == nullptr) return;
  zwp_confined_pointer_v1_destroy(confined_);
  confined_ = nullptr;
  wl_display_flush(display_);
  // Events still queued for the destroyed object are let go.
  wl_display_dispatch_queue_pending(display_, queue_);
}

}  // namespace drovik::qt
