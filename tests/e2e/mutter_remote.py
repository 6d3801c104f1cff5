"""A remote-desktop client of mutter, for the end-to-end tests: it opens a RemoteDesktop session
with a ScreenCast of the primary monitor (the cursor drawn in), prints "ready NODE" with the
PipeWire node that streams the screen, then reads one command a line and answers "ok" once mutter
has taken it:

    to X Y              the pointer to (X, Y) of the monitor
    move DX DY          relative motion, also past the screen's edges
    press BUTTON        left, right or middle; release BUTTON likewise
    key KEYSYM          pressed and released (an X keysym, as a number)

Ends at the end of its input, and the session with it."""

import sys

import dbus

BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}  # Linux BTN_LEFT, BTN_RIGHT, BTN_MIDDLE
RD, SC = "org.gnome.Mutter.RemoteDesktop", "org.gnome.Mutter.ScreenCast"


def main():
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    path = bus.get_object(RD, "/org/gnome/Mutter/RemoteDesktop").CreateSession(dbus_interface=RD)
    session_object = bus.get_object(RD, path)
    session = dbus.Interface(session_object, RD + ".Session")
    session_id = session_object.Get(RD + ".Session", "SessionId",
                                    dbus_interface="org.freedesktop.DBus.Properties")
    cast_path = bus.get_object(SC, "/org/gnome/Mutter/ScreenCast").CreateSession(
        {"remote-desktop-session-id": session_id}, dbus_interface=SC)
    cast = dbus.Interface(bus.get_object(SC, cast_path), SC + ".Session")
    # Cursor mode 1: the cursor is drawn into the picture, as the player sees it.
    stream_path = cast.RecordMonitor("", {"cursor-mode": dbus.UInt32(1)})
    nodes = []
    loop = GLib.MainLoop()

    def added(node):
        nodes.append(int(node))
        loop.quit()

    bus.get_object(SC, stream_path).connect_to_signal("PipeWireStreamAdded", added,
                                                      dbus_interface=SC + ".Stream")
    session.Start()
    GLib.timeout_add_seconds(20, loop.quit)
    loop.run()
    if not nodes:
        print("no stream", flush=True)
        return 1
    print("ready", nodes[0], flush=True)

    for line in sys.stdin:
        word, *args = line.split()
        if word == "to":
            session.NotifyPointerMotionAbsolute(stream_path, float(args[0]), float(args[1]))
        elif word == "move":
            session.NotifyPointerMotionRelative(float(args[0]), float(args[1]))
        elif word in ("press", "release"):
            session.NotifyPointerButton(BUTTONS[args[0]], word == "press")
        elif word == "key":
            session.NotifyKeyboardKeysym(dbus.UInt32(int(args[0], 0)), True)
            session.NotifyKeyboardKeysym(dbus.UInt32(int(args[0], 0)), False)
        else:
            print("unknown", word, flush=True)
            continue
        # A round trip after the call: mutter has queued the event by the time it answers.
        bus.get_object(RD, path).Get(RD + ".Session", "SessionId",
                                     dbus_interface="org.freedesktop.DBus.Properties")
        print("ok", flush=True)
    session.Stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
