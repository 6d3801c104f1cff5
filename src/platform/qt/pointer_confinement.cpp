#include "platform/qt/pointer_confinement.h"

#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/qt/xcb_reply.h"

namespace drovik::qt {

namespace {

constexpr int kRetryMs = 20;
constexpr uint16_t kGrabEvents = XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_PRESS |
                                 XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_ENTER_WINDOW |
                                 XCB_EVENT_MASK_LEAVE_WINDOW;

}  // namespace

PointerConfinement::PointerConfinement() {
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    connection_ = x11->connection();
}

PointerConfinement::~PointerConfinement() {
  Release();
  if (connection_ != nullptr && blankCursor_ != 0) {
    xcb_free_cursor(connection_, blankCursor_);
    xcb_flush(connection_);
  }
}

uint32_t PointerConfinement::BlankCursor() {
  if (blankCursor_ != 0) return blankCursor_;
  // A 1 x 1 cursor whose mask is clear: nothing of it is ever drawn.
  const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
  xcb_create_pixmap(connection_, 1, pixmap, root_, 1, 1);
  const xcb_gcontext_t gc = xcb_generate_id(connection_);
  const uint32_t clear = 0;
  xcb_create_gc(connection_, gc, pixmap, XCB_GC_FOREGROUND, &clear);
  const xcb_rectangle_t all{0, 0, 1, 1};
  xcb_poly_fill_rectangle(connection_, pixmap, gc, 1, &all);
  xcb_free_gc(connection_, gc);
  blankCursor_ = xcb_generate_id(connection_);
  xcb_create_cursor(connection_, blankCursor_, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_pixmap(connection_, pixmap);
  return blankCursor_;
}

bool PointerConfinement::Confine(const QRect& area, WId owner, bool hidden, int patienceMs) {
  if (connection_ == nullptr || area.isEmpty()) return false;
  Release();
  const auto ownerWindow = static_cast<xcb_window_t>(owner);
  Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, ownerWindow), nullptr));
  if (!geometry) return false;
  root_ = geometry->root;

  // Put the pointer into the area first, where the nearest point of it lies.
  Reply<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
  if (pointer) {
    const int x = std::clamp<int>(pointer->root_x, area.left(), area.right());
    const int y = std::clamp<int>(pointer->root_y, area.top(), area.bottom());
    xcb_warp_pointer(connection_, XCB_NONE, root_, 0, 0, 0, 0, static_cast<int16_t>(x),
                     static_cast<int16_t>(y));
  }

  // The grab confines the pointer to a window, so the area becomes one: input only, never
  // drawn, and left alone by the window manager.
  laneWindow_ = xcb_generate_id(connection_);
  const uint32_t overrideRedirect = 1;
  xcb_create_window(connection_, 0, laneWindow_, root_, static_cast<int16_t>(area.x()),
                    static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                    static_cast<uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
  xcb_map_window(connection_, laneWindow_);

  // Another client (a window manager moving a window, a popup somewhere) may hold the pointer
  // for a moment; a grab is refused until it lets go.
  for (int waited = 0;; waited += kRetryMs) {
    if (TryGrab(owner, hidden)) return true;
    if (waited >= patienceMs) break;
    QThread::msleep(kRetryMs);
  }
  Release();
  return false;
}

bool PointerConfinement::TryGrab(WId owner, bool hidden) {
  // owner_events 0: every pointer event goes to the game's window, also over the lane window,
  // which would otherwise swallow the moves along the lane.
  const xcb_cursor_t cursor = hidden ? BlankCursor() : XCB_NONE;
  Reply<xcb_grab_pointer_reply_t> reply(
      xcb_grab_pointer_reply(connection_,
                             xcb_grab_pointer(connection_, 0, static_cast<xcb_window_t>(owner),
                                              kGrabEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                              laneWindow_, cursor, XCB_CURRENT_TIME),
                             nullptr));
  grabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  return grabbed_;
}

void PointerConfinement::SetHidden(bool hidden) {
  if (!grabbed_) return;
  xcb_change_active_pointer_grab(connection_, hidden ? BlankCursor() : XCB_NONE, XCB_CURRENT_TIME,
                                 kGrabEvents);
  xcb_flush(connection_);
}

void PointerConfinement::Release() {
  if (connection_ == nullptr) return;
  if (grabbed_) xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
  grabbed_ = false;
  if (laneWindow_ != 0) xcb_destroy_window(connection_, laneWindow_);
  laneWindow_ = 0;
  xcb_flush(connection_);
}

}  // namespace drovik::qt
