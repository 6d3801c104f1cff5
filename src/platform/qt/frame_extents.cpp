/*
 * Learns the frame size of a window by asking the X11 window manager over Qt's own connection.
 * RequestFrameExtents first has Offered look for the request in the root window's list, so that no
 * time is spent waiting where nothing lists it. It then creates a helper window, and Answer sends
 * the request for that window and polls its property. The calling thread blocks meanwhile, and the
 * application object must already exist.
 */
#include "platform/qt/frame_extents.h"

#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/qt/xcb_reply.h"

namespace drovik::qt {

namespace {

constexpr int kAnswerPatienceMs = 200;
constexpr int kPollMs = 5;

// The root's _NET_SUPPORTED names the request: a window manager runs that answers it.
bool Offered(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
  const xcb_atom_t supported = InternAtom(connection, "_NET_SUPPORTED");
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 1024),
      nullptr));
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes and an atom takes four; the 1024 asked for counts 32-bit units, so at
  // most 1024 atoms are searched.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (atoms[i] == request) return true;
  return false;
}

// Sends the request for `id` and reads the window manager's answer off its property.
std::optional<QMargins> Answer(xcb_connection_t* connection, xcb_window_t root, xcb_window_t id,
                               xcb_atom_t request, xcb_atom_t extents) {
  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  // The event itself goes to the root; this field tells the window manager which window to answer
  // on.
  message.window = id;
  message.type = request;
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);

  for (int waited = 0; waited <= kAnswerPatienceMs; waited += kPollMs) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    // A property not yet set comes back with format 0, so polling goes on until four 32-bit
    // values, 16 bytes, are there.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
      // Left, right, top, bottom.
      const auto* edge = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
      // QMargins takes left, top, right, bottom, so the middle two change places: 4, 5, 30, 6
      // becomes QMargins(4, 30, 5, 6).
      return QMargins(static_cast<int>(edge[0]), static_cast<int>(edge[2]),
                      static_cast<int>(edge[1]), static_cast<int>(edge[3]));
    }
    QThread::msleep(kPollMs);
  }
  return std::nullopt;
}

}  // namespace

std::optional<QMargins> RequestFrameExtents() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return std::nullopt;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_atom_t request = InternAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = InternAtom(connection, "_NET_FRAME_EXTENTS");
  if (request == XCB_ATOM_NONE || !Offered(connection, root, request)) return std::nullopt;

  // Asked for a stand-in that is never shown: creating the game's own native window this early
  // would change how Qt places it.
  const xcb_window_t id = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  const auto answer = Answer(connection, root, id, request, extents);
  // Reached with or without an answer, so the helper window does not outlive the call.
  xcb_destroy_window(connection, id);
  xcb_flush(connection);
  return answer;
}

}  // namespace drovik::qt
