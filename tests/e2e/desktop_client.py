"""The end-to-end tests' client of a desktop's own D-Bus interfaces, run inside the desktop's
session: what a remote-desktop or screenshot tool asks of mutter or of KWin.

    python3 desktop_client.py mutter    RemoteDesktop input and a ScreenCast of the monitor
    python3 desktop_client.py kwin      ScreenShot2 and scripting (input is fake_input's)

Prints "ready" once connected, then reads one command a line and answers "ok" (with what was
asked for) once the compositor has taken it, or "error: ..." when it refused:

    to X Y [W H]    (mutter) the pointer to (X, Y) of the monitor
    move DX DY      (mutter) relative motion, also past the screen's edges
    press BUTTON    (mutter) left, right or middle; release BUTTON likewise
    keydown CODE    (mutter) a Linux input key code; keyup CODE likewise
    shot PATH       the whole screen, cursor drawn in, into PATH as RGB bytes; answers "ok W H"
    windows         (kwin) every window as one line of JSON
    script CODE     (kwin) runs a line of KWin script, `window` being the game's main window

Ends at the end of its input."""

import json
import os
import subprocess
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}  # Linux BTN_LEFT, BTN_RIGHT, BTN_MIDDLE
RD, SC = "org.gnome.Mutter.RemoteDesktop", "org.gnome.Mutter.ScreenCast"
# KWin's scripts answer by calling this client back.
CLIENT = "org.drovik.DesktopClient"
# QImage::Format_ARGB32_Premultiplied and Format_RGB32: four bytes a pixel, B G R A in memory.
KWIN_FORMATS = (4, 5, 6)
MUTTER_MONITOR = (1024, 768)  # the virtual monitor mutter is started with


def wait(loop_until, seconds=10):
    """Runs the main loop until loop_until() gives something true, or the time is up."""
    context = GLib.MainContext.default()
    deadline = GLib.get_monotonic_time() + seconds * 1000000
    while not loop_until() and GLib.get_monotonic_time() < deadline:
        context.iteration(True)
    return loop_until()


class Mutter:
    """A RemoteDesktop session with a ScreenCast of the primary monitor joined to it: the
    pointer's absolute positions are on that stream's monitor."""

    def __init__(self, bus):
        self.bus = bus
        self.path = bus.get_object(RD, "/org/gnome/Mutter/RemoteDesktop").CreateSession(
            dbus_interface=RD)
        session_object = bus.get_object(RD, self.path)
        self.session = dbus.Interface(session_object, RD + ".Session")
        session_id = session_object.Get(RD + ".Session", "SessionId",
                                        dbus_interface=dbus.PROPERTIES_IFACE)
        cast_path = bus.get_object(SC, "/org/gnome/Mutter/ScreenCast").CreateSession(
            {"remote-desktop-session-id": session_id}, dbus_interface=SC)
        cast = dbus.Interface(bus.get_object(SC, cast_path), SC + ".Session")
        # Cursor mode 1: the cursor is drawn into the picture, as the player sees it.
        self.stream = cast.RecordMonitor("", {"cursor-mode": dbus.UInt32(1)})
        nodes = []
        bus.get_object(SC, self.stream).connect_to_signal(
            "PipeWireStreamAdded", lambda node: nodes.append(int(node)),
            dbus_interface=SC + ".Stream")
        self.session.Start()
        if not wait(lambda: nodes):
            raise RuntimeError("mutter gave no PipeWire stream of the screen")
        self.node = nodes[0]

    def command(self, word, args):
        s = self.session
        if word == "to":
            s.NotifyPointerMotionAbsolute(self.stream, float(args[0]), float(args[1]))
        elif word == "move":
            s.NotifyPointerMotionRelative(float(args[0]), float(args[1]))
        elif word in ("press", "release"):
            s.NotifyPointerButton(BUTTONS[args[0]], word == "press")
        elif word in ("keydown", "keyup"):
            s.NotifyKeyboardKeycode(dbus.UInt32(int(args[0])), word == "keydown")
        elif word == "shot":
            return self.shot(args[0])
        else:
            raise ValueError(f"not a command: {word}")
        # A call that answers only after the ones before it are handled.
        self.bus.get_object(RD, self.path).Get(RD + ".Session", "SessionId",
                                               dbus_interface=dbus.PROPERTIES_IFACE)
        return ""

    def shot(self, path):
        # One frame of the stream, as RGB; the monitor's size is the frame's. mutter sends a
        # frame when the screen changes, and a new reader of a still screen may wait for one in
        # vain: then the pointer is moved down a pixel and back, which draws the cursor anew.
        for attempt in range(3):
            try:
                subprocess.run(
                    ["gst-launch-1.0", "-q", "pipewiresrc", f"path={self.node}",
                     "num-buffers=1", "!", "videoconvert", "!", "video/x-raw,format=RGB", "!",
                     "filesink", f"location={path}"], check=True, timeout=3)
                break
            except subprocess.TimeoutExpired:
                if attempt == 2:
                    raise
                self.session.NotifyPointerMotionRelative(0.0, 1.0)
                self.session.NotifyPointerMotionRelative(0.0, -1.0)
        width, height = MUTTER_MONITOR
        if os.path.getsize(path) != width * height * 3:
            raise RuntimeError(f"a frame of {os.path.getsize(path)} bytes, not {width} x {height}")
        return f"{width} {height}"

    def stop(self):
        self.session.Stop()


class Reports(dbus.service.Object):
    """Where KWin's scripts send what they found."""

    def __init__(self, bus):
        super().__init__(dbus.service.BusName(CLIENT, bus), "/")
        self.received = []

    @dbus.service.method(CLIENT, in_signature="s")
    def Report(self, text):
        self.received.append(str(text))


class KWin:
    def __init__(self, bus, folder):
        self.bus = bus
        self.folder = folder
        self.reports = Reports(bus)
        self.scripting = dbus.Interface(bus.get_object("org.kde.KWin", "/Scripting"),
                                        "org.kde.kwin.Scripting")
        self.count = 0

    def command(self, word, args):
        if word == "shot":
            return self.shot(args[0])
        if word == "windows":
            return self.run_script("""
                const box = r => r ? [r.x, r.y, r.width, r.height] : null;
                const found = workspace.clientList().map(w => ({
                    caption: w.caption, minimized: w.minimized, active: w.active,
                    rect: box(w.clientGeometry), frame: box(w.frameGeometry),
                    buffer: box(w.bufferGeometry)}));
                report(JSON.stringify(found));""")
        if word == "script":
            return self.run_script("""
                const window = workspace.clientList().find(w => w.caption === "Drovik");
                %s
                report("");""" % " ".join(args))
        raise ValueError(f"not a command: {word}")

    def run_script(self, body):
        self.count += 1
        name = f"drovik-test-{self.count}"
        path = os.path.join(self.folder, name + ".js")
        with open(path, "w") as f:
            f.write('function report(text) { callDBus("%s", "/", "%s", "Report", text); }\n'
                    % (CLIENT, CLIENT) + body)
        # loadScript is overloaded: the signature picks the one that takes a name.
        number = self.scripting.loadScript(path, name, signature="ss")
        self.reports.received.clear()
        try:
            if number < 0:
                raise RuntimeError("KWin did not load the script")
            # Runs every script loaded and not yet running: this one.
            self.scripting.start()
            if not wait(lambda: self.reports.received, 5):
                raise RuntimeError("the KWin script did not report")
            return self.reports.received[0]
        finally:
            self.scripting.unloadScript(name, signature="s")
            os.remove(path)

    def shot(self, path):
        read, write = os.pipe()
        results = {}

        def answered(answer):
            results.update(answer)

        def failed(error):
            results["error"] = str(error)

        self.bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2").CaptureActiveScreen(
            {"include-cursor": True, "native-resolution": True}, dbus.types.UnixFd(write),
            dbus_interface="org.kde.KWin.ScreenShot2", reply_handler=answered,
            error_handler=failed)
        os.close(write)
        if not wait(lambda: results):
            raise RuntimeError("KWin took no screenshot")
        if "error" in results:
            os.close(read)
            raise RuntimeError(results["error"])
        chunks = []
        while chunk := os.read(read, 1 << 20):
            chunks.append(chunk)
        os.close(read)
        width, height, stride = (int(results[k]) for k in ("width", "height", "stride"))
        if int(results["format"]) not in KWIN_FORMATS:
            raise RuntimeError(f"a screenshot in QImage format {results['format']}")
        data = b"".join(chunks)
        rgb = bytearray(width * height * 3)
        for y in range(height):
            row = data[y * stride:y * stride + width * 4]
            rgb[y * width * 3:(y + 1) * width * 3:3] = row[2::4]
            rgb[y * width * 3 + 1:(y + 1) * width * 3:3] = row[1::4]
            rgb[y * width * 3 + 2:(y + 1) * width * 3:3] = row[0::4]
        with open(path, "wb") as f:
            f.write(rgb)
        return f"{width} {height}"

    def stop(self):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    desktop = Mutter(bus) if sys.argv[1] == "mutter" else KWin(bus, sys.argv[2])
    print("ready", flush=True)
    for line in sys.stdin:
        word, *args = line.split()
        try:
            answer = desktop.command(word, args)
        except (dbus.DBusException, RuntimeError, ValueError, KeyError, OSError,
                subprocess.SubprocessError) as error:
            print("error:", str(error).replace("\n", " "), flush=True)
            continue
        print("ok", answer, flush=True)
    desktop.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
