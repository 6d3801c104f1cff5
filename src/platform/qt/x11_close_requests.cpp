/*
 * Interns two atoms once, then watches the application's native events for a client message that
 * carries them to the given window. A match runs the callback and is swallowed, and everything
 * else passes on to Qt. Without an X11 connection or either atom, the filter is never installed.
 */
#include "platform/qt/x11_close_requests.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "platform/qt/xcb_reply.h"

namespace drovik::qt {

X11CloseRequests::X11CloseRequests(const QWidget& window, std::function<void()> closeAsked)
    : window_(window), closeAsked_(std::move(closeAsked)) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  protocols_ = InternAtom(connection, "WM_PROTOCOLS");
  deleteWindow_ = InternAtom(connection, "WM_DELETE_WINDOW");
  if (protocols_ == XCB_ATOM_NONE || deleteWindow_ == XCB_ATOM_NONE) return;
  QCoreApplication::instance()->installNativeEventFilter(this);
  installed_ = true;
}

X11CloseRequests::~X11CloseRequests() {
  if (installed_) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11CloseRequests::nativeEventFilter(const QByteArray& eventType, void* message,
                                         qintptr* /*result*/) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The high bit only says that another client sent it, as window managers do.
  if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
  // Read anew for each event, as Qt may recreate the native window under another id; internalWinId
  // gives 0 instead of creating one.
  const WId window = window_.internalWinId();
  // Format 32 means the message's data is 32-bit values, so it is checked before data32 is read.
  if (window == 0 || client->window != window || client->type != protocols_ ||
      client->format != 32 || client->data.data32[0] != deleteWindow_)
    return false;
  closeAsked_();
  return true;
}

}  // namespace drovik::qt
