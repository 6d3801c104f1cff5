"""Runs the built game in a headless Wayland desktop and drives it the way a player does.

Three desktops, each with its Xwayland: sway (wlroots' headless backend, software rendering),
GNOME's mutter (--headless, a virtual monitor) and KDE's KWin (--virtual). A compositor will not
run as root here, so it and every client run as nobody, with their own XDG_RUNTIME_DIR. The
session runs in its own mount and network namespace with a private /tmp, so Xwayland's display
number and sockets are its own; clients join those namespaces with nsenter. Every process is
started so that its real id is held here, and each is stopped by that id.

Each desktop is driven through its own means, as a remote-control tool would:
- sway: the seat's only pointer is our virtual one (drovik_virtual_pointer), wtype presses keys,
  grim takes screenshots, swaymsg tells where windows stand;
- mutter: its RemoteDesktop D-Bus session moves the pointer and presses keys, a ScreenCast of the
  monitor (PipeWire, read with GStreamer) gives screenshots (desktop_client.py);
- KWin: its fake-input protocol gives input (drovik_fake_input), its ScreenShot2 D-Bus interface
  screenshots and its scripting the windows (desktop_client.py); KWin grants these only to
  programs whose desktop files ask for them, so the session has such files.
xdotool reads the X pointer and finds X windows on Xwayland.

    with Sway("name") as c:   # or Mutter, or KWin
        game, window = c.start_game(env=None)
        ...
"""

import json
import os
import shutil
import stat
import subprocess
import tempfile
import time

from harness import FIELD, NAME_DIALOG, OUT, SCREEN, wait_for

BINARY = os.environ.get("DROVIK_BINARY", "drovik")
POINTER_BINARY = os.environ.get("DROVIK_VIRTUAL_POINTER", "drovik_virtual_pointer")
FAKE_INPUT_BINARY = os.environ.get("DROVIK_FAKE_INPUT", "drovik_fake_input")
CLIENT_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop_client.py")
NOBODY = 65534
# The compositor's namespace has a /tmp of its own, so a session's files stand outside /tmp.
SESSION_PARENT = "/var/tmp"
BACKGROUND = (63, 63, 63)  # what sway clears an output to when no wallpaper is set

CONFIG = """\
xwayland enable
seat * pointer_constraint enable
for_window [title="^Drovik$"] floating enable
"""
# The one output of the screen's size at scale 1.
OUTPUTS = [f"HEADLESS-1 mode {SCREEN[0]}x{SCREEN[1]} position 0 0"]

WHITE = (255, 255, 255)
QT_WINDOW = (239, 239, 239)  # the background of Qt's boxes, in its Fusion style
# mutter dithers its desktop's gradient afresh whenever it paints it: a channel of a bare
# desktop's pixel may be this much off from one screenshot to the next.
DITHER = 6
# Qt's menu bar over the field, in this font at scale 1: on Qt's Wayland plugin under mutter its
# top cannot be told from the title bar Qt draws above it in the same colour.
MENU_BAR = 19

# Answers each line it reads with the X pointer's root position, "x y".
X_POINTER_READER = """
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)
for _ in sys.stdin:
    r, c, x, y, wx, wy, m = (ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int(),
                             ctypes.c_int(), ctypes.c_int(), ctypes.c_uint())
    x11.XQueryPointer(display, root, *map(ctypes.byref, (r, c, x, y, wx, wy, m)))
    print(x.value, y.value, flush=True)
"""

AS_NOBODY = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"]


def field_rect(window):
    """The playfield: the bottom 450 x 300 of the window's content, under the menu bar."""
    left, top, width, height = window["rect"]
    return left, top + height - FIELD[1], FIELD[0], FIELD[1]


class Screenshot:
    """The whole screen, 8-bit RGB: pixel(x, y) gives (r, g, b)."""

    def __init__(self, width, height, data):
        self.width, self.height, self._data = width, height, data

    @classmethod
    def from_ppm(cls, ppm):
        # P6, width, height, maximum value, then the RGB bytes.
        fields, rest = [], ppm
        while len(fields) < 4:
            rest = rest.lstrip()
            end = next(i for i, byte in enumerate(rest) if chr(byte).isspace())
            fields.append(rest[:end])
            rest = rest[end:]
        if fields[0] != b"P6" or fields[3] != b"255":
            raise RuntimeError("grim gave no 8-bit PPM")
        return cls(int(fields[1]), int(fields[2]), rest[1:])

    def ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + bytes(self._data)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self._data[i:i + 3])

    def row(self, y, left=0, right=None):
        """The raw bytes of row y from column left up to column right."""
        start = (y * self.width + left) * 3
        return self._data[start:(y * self.width + (self.width if right is None else right)) * 3]

    def differing_outside(self, rect, background, tolerance=0, step=1):
        """The points outside the rectangle (left, top, width, height) that differ from the
        background, one colour or a screenshot of the bare desktop, by more than tolerance in
        some channel; every step-th point of every step-th row, which still finds any cursor
        when step is a few pixels."""
        left, top, width, height = rect
        if isinstance(background, Screenshot):
            plain_row = lambda y, start, end: background.row(y, start, end)
        else:
            plain = bytes(background) * self.width
            plain_row = lambda y, start, end: plain[:(end - start) * 3]
        found = []
        for y in range(0, self.height, step):
            spans = [(0, max(0, left)), (max(0, left + width), self.width)] \
                if top <= y < top + height else [(0, self.width)]
            for start, end in spans:
                if end > start:
                    found += [(x, y) for x in self.differing(
                        y, start, end, plain_row(y, start, end), tolerance, step)]
        return found

    def differing(self, y, start, end, expected, tolerance=0, step=1):
        """The columns of row y from start up to end (every step-th) that differ from expected
        (RGB bytes) by more than tolerance in some channel."""
        row = self.row(y, start, end)
        if row == expected:
            return []
        return [start + i // 3 for i in range(0, len(row), 3 * step)
                if max(abs(row[i + c] - expected[i + c]) for c in range(3)) > tolerance]

    def colours(self, rect):
        """Every colour the rectangle shows."""
        return {tuple(row[i:i + 3]) for row in self.rows(rect) for i in range(0, len(row), 3)}

    def black_run(self, y, length):
        """Where row y's first run of at least length black pixels starts, or None."""
        row, wanted = self.row(y), bytes(3 * length)
        at = row.find(wanted)
        while at >= 0 and at % 3:
            at = row.find(wanted, at + 1)
        return None if at < 0 else at // 3

    def has(self, rect, colour):
        """Whether some pixel of the rectangle has this colour."""
        left, top, width, height = rect
        wanted = bytes(colour)
        for y in range(top, top + height):
            row = self.row(y, left, left + width)
            at = row.find(wanted)
            while at >= 0:
                if at % 3 == 0:
                    return True
                at = row.find(wanted, at + 1)
        return False

    def rows(self, rect):
        """The rectangle's rows as bytes, three (RGB) a pixel."""
        left, top, width, height = rect
        return [self.row(y, left, left + width) for y in range(top, top + height)]

    def count(self, rect, colour):
        """How many pixels of the rectangle have this colour."""
        left, top, width, height = rect
        return sum(1 for y in range(top, top + height) for x in range(left, left + width)
                   if self.pixel(x, y) == colour)


# Linux input key codes of the keys the tests press, for the desktops driven by key codes.
KEY_CODES = {"Escape": 1, "Return": 28, "Shift_L": 42, "Alt_L": 56, "F4": 62, "F10": 68,
             "Up": 103, "Left": 105, "Right": 106, "Down": 108}
KEY_CODES.update(zip("qwertyuiop", range(16, 26)))
KEY_CODES.update(zip("asdfghjkl", range(30, 39)))
KEY_CODES.update(zip("zxcvbnm", range(44, 51)))


class LineClient:
    """A helper kept connected: one command a line, each answered "ok" (with what was asked
    for) once the compositor has handled it."""

    def __init__(self, process):
        self.process = process
        line = process.stdout.readline().strip()
        if line != "ready":
            raise RuntimeError(f"{os.path.basename(process.args[-1])} did not start: {line!r}")

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok" and not answer.startswith("ok "):
            raise RuntimeError(f"{answer!r} to {line!r}")
        return answer[3:]


class VirtualPointer(LineClient):
    """The desktop's pointer and keyboard as a remote-control client drives them."""

    def move_to(self, x, y, layout=SCREEN):
        """To (x, y) of the output layout, whose logical size is layout."""
        self.command(f"to {x} {y} {layout[0]} {layout[1]}")

    # The largest move sent at once; a push farther goes in moves of this size, as a mouse
    # sends it.
    longest_move = None

    def move_by(self, dx, dy):
        steps = max(1, -(-max(abs(dx), abs(dy)) // self.longest_move)) if self.longest_move else 1
        done_x = done_y = 0
        for step in range(1, steps + 1):
            x, y = dx * step // steps, dy * step // steps
            self.command(f"move {x - done_x} {y - done_y}")
            done_x, done_y = x, y

    def click(self, button="left"):
        self.command(f"press {button}")
        self.command(f"release {button}")

    def keys(self, *names):
        for name in names:
            self.key(name)

    def chord(self, modifier, name):
        """A key pressed while a modifier is held down."""
        self.command(f"keydown {KEY_CODES[modifier]}")
        self.key(name)
        self.command(f"keyup {KEY_CODES[modifier]}")

    def key(self, name, shift=False):
        code = KEY_CODES[name]
        if shift:
            self.command(f"keydown {KEY_CODES['Shift_L']}")
        self.command(f"keydown {code}")
        self.command(f"keyup {code}")
        if shift:
            self.command(f"keyup {KEY_CODES['Shift_L']}")


class Desktop:
    """One headless Wayland desktop, its Xwayland and the clients started in it, all gone at
    the end. Subclasses start the compositor (_start), take screenshots (_grab) and tell where
    the game's window stands (game_window)."""

    # The session's /tmp, private to its namespace.
    NAMESPACE = "mount -t tmpfs -o mode=1777 tmpfs /tmp && exec \"$@\""

    def __init__(self, name):
        self.name = name
        self.processes = []  # every process started, to be stopped by its id
        self.holder = None  # the process whose namespaces the clients join
        self.pointer = None
        self.logs = []
        self.base = None
        self.x_reader = None

    def __enter__(self):
        try:
            self._prepare_files()
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        # Clients first, the compositor (which ends its Xwayland) last.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            for stream in (process.stdin, process.stdout):
                if stream:
                    stream.close()
        for log in self.logs:
            log.close()
        if self.base:
            shutil.rmtree(self.base, ignore_errors=True)

    # --- the session ---

    def _prepare_files(self):
        self.base = tempfile.mkdtemp(prefix="drovik-wayland-", dir=SESSION_PARENT)
        os.chmod(self.base, 0o755)
        self.runtime = os.path.join(self.base, "runtime")
        self.home = os.path.join(self.base, "home")
        # Where clients of the session write what they hand back (screenshots).
        self.shared = os.path.join(self.base, "shared")
        for folder in (self.runtime, self.home, self.shared):
            os.mkdir(folder, 0o700)
            os.chown(folder, NOBODY, NOBODY)
        # The binaries are built by root, possibly in folders nobody cannot enter: nobody runs
        # copies.
        self.game_binary = self._copy_executable(BINARY)
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                    "XDG_DATA_HOME": os.path.join(self.home, "data")}
        if "ASAN_OPTIONS" in os.environ:
            self.env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"]
        suppressions = os.environ.get("LSAN_OPTIONS", "").removeprefix("suppressions=")
        if suppressions and os.path.exists(suppressions):
            copy = os.path.join(self.base, "lsan.supp")
            shutil.copy(suppressions, copy)
            os.chmod(copy, 0o644)
            self.env["LSAN_OPTIONS"] = "suppressions=" + copy

    def _copy_executable(self, path):
        source = shutil.which(path) or path
        copy = os.path.join(self.base, os.path.basename(source))
        shutil.copy(source, copy)
        os.chmod(copy, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
        return copy

    def _log(self, what):
        log = open(os.path.join(OUT, f"{self.name}-{what}.log"), "w")
        self.logs.append(log)
        return log

    def _start_holder(self, command, env, log):
        """Starts the session's first process in new namespaces; unshare and sh replace
        themselves by it, so the id held is its own."""
        self.holder = subprocess.Popen(
            ["unshare", "--mount", "--net", "--", "sh", "-c", self.NAMESPACE, "sh", *AS_NOBODY,
             *command], env=env, cwd=self.base, stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(self.holder)

    def _x_displays(self):
        x11 = f"/proc/{self.holder.pid}/root/tmp/.X11-unix"
        return os.listdir(x11) if os.path.isdir(x11) else []

    def _in_session(self, command, env):
        """The command line that runs command as nobody in the session's namespaces, with the
        session's environment and nothing else."""
        variables = [f"{k}={v}" for k, v in {**self.env, **(env or {})}.items()]
        return ["nsenter", f"--target={self.holder.pid}", "--mount", "--net", "--", *AS_NOBODY,
                "env", "-i", *variables, *command]

    def spawn(self, command, env=None, pipes=False, output=None):
        """Starts a client as nobody inside the session's namespaces; nsenter and setpriv
        replace themselves by it, so the process held is the client itself."""
        process = subprocess.Popen(
            self._in_session(command, env),
            stdin=subprocess.PIPE if pipes else subprocess.DEVNULL,
            stdout=subprocess.PIPE if pipes else (output or subprocess.DEVNULL),
            stderr=output or None, text=pipes)
        self.processes.append(process)
        return process

    def run(self, *command, env=None, binary=False, check=True):
        """Runs a tool in the session to its end and gives what it printed."""
        result = subprocess.run(
            self._in_session(command, env), capture_output=True, timeout=30, text=not binary)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command[0]} failed: {result.stderr}")
        return result.stdout

    # --- what a player sees and does ---

    def screenshot(self, label=None):
        """The screen with the cursor drawn in, in device pixels; kept as a PNG in the build
        folder when labelled."""
        shot = self._grab()
        if label:
            self.keep(shot, label)
        return shot

    def keep(self, shot, label):
        """Keeps a screenshot as a PNG in the build folder; a shot taken while time counts is
        kept once it no longer does."""
        path = os.path.join(OUT, f"{self.name}-{label}.ppm")
        with open(path, "wb") as f:
            f.write(shot.ppm())
        subprocess.run(["convert", path, path[:-4] + ".png"], check=False)
        os.remove(path)

    def key(self, name):
        self.pointer.key(name)

    def type_text(self, text, then_key=None):
        """Types letters, then presses a key."""
        for letter in text:
            self.pointer.key(letter.lower(), shift=letter.isupper())
        if then_key:
            self.pointer.key(then_key)

    def x_pointer(self):
        """Where the X pointer stands, as Xwayland's clients see it. Asked of one X client kept
        connected: a run does not last long enough for a process a question."""
        if self.x_reader is None:
            self.x_reader = self.spawn(["python3", "-c", X_POINTER_READER], pipes=True)
        self.x_reader.stdin.write("\n")
        self.x_reader.stdin.flush()
        x, y = self.x_reader.stdout.readline().split()
        return int(x), int(y)

    def x_frame_top(self, name="Drovik"):
        """How far above its content an X window's frame reaches, as the window manager tells
        its clients (_NET_FRAME_EXTENTS); 0 when it tells nothing."""
        answer = self.run("xprop", "-name", name, "_NET_FRAME_EXTENTS", check=False)
        _, _, values = answer.partition("=")
        extents = [int(v) for v in values.split(",") if v.strip().isdigit()]
        return extents[2] if len(extents) == 4 else 0

    def x_window_rect(self, name):
        """Where Xwayland has the X window of this name: left, top, width, height."""
        answer = self.run("xwininfo", "-name", name)
        values = dict(line.strip().split(":", 1) for line in answer.splitlines()
                      if line.strip().startswith(("Absolute upper-left", "Width", "Height")))
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def x_window_shown(self, name):
        """Whether Xwayland shows a window of this name."""
        return bool(self.run("xdotool", "search", "--onlyvisible", "--name", f"^{name}$",
                             check=False).split())

    def start_game(self, env=None):
        """Starts the game and waits until its window stands where it stays, with the menu bar
        and the title block shown; gives the process and the window."""
        self.game_log = self._log("game")
        game = self.spawn([self.game_binary], env=env, output=self.game_log)

        def placed():
            if game.poll() is not None:
                raise AssertionError(f"the game ended with {game.returncode}: "
                                     f"{self.game_output()}")
            window = self.game_window()
            if not window:
                return None
            shot = self.screenshot()
            scale = self.scale()
            left, top, width, height = (round(v * scale) for v in window["rect"])
            bar_shown = all(sum(shot.pixel(x, top + 1)) > 600 for x in (left + 1, left + width - 2))
            return window if bar_shown and shot.has((left, top, width, height), WHITE) else None

        self.placed = wait_for("the game's window and its title block", placed)
        return game, self.placed

    def game_output(self):
        with open(self.game_log.name) as log:
            return log.read()

    def scale(self):
        return 1


class Sway(Desktop):
    """sway 1.7 on wlroots' headless backend."""

    def __init__(self, name, outputs=OUTPUTS):
        """outputs: sway's settings of each headless output, "HEADLESS-n mode ... scale ..."."""
        super().__init__(name)
        self.outputs = list(outputs)

    def _prepare_files(self):
        super()._prepare_files()
        self.config = os.path.join(self.base, "config")
        with open(self.config, "w") as f:
            f.write(CONFIG + "".join(f"output {output}\n" for output in self.outputs))
        self.pointer_binary = self._copy_executable(POINTER_BINARY)

    def _start(self):
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS=str(len(self.outputs)))
        self.log = self._log("sway")
        self._start_holder(["sway", "--config", self.config], env, self.log)
        self.sway = self.holder

        def sockets():
            if self.sway.poll() is not None:
                raise RuntimeError(f"sway ended with {self.sway.returncode}; see {self.log.name}")
            names = os.listdir(self.runtime)
            wayland = [n for n in names if n.startswith("wayland-") and "." not in n]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            displays = self._x_displays()
            return (wayland, ipc, displays) if wayland and ipc and displays else None

        wayland, ipc, displays = wait_for("sway's sockets", sockets)
        self.env["WAYLAND_DISPLAY"] = wayland[0]
        self.env["DISPLAY"] = ":" + displays[0].removeprefix("X")
        self.swaysock = os.path.join(self.runtime, ipc[0])
        self.pointer = VirtualPointer(self.spawn([self.pointer_binary], pipes=True))

    def swaymsg(self, *arguments):
        """Runs a sway command, or a query, over its IPC socket; gives sway's answer."""
        return self.run("swaymsg", *arguments, env={"SWAYSOCK": self.swaysock})

    def windows(self):
        """Every window sway manages: name, its shell (xdg_shell or xwayland), its content
        rectangle (left, top, width, height) on the output and its frame, decorations and all."""
        tree = json.loads(self.swaymsg("--raw", "--type", "get_tree"))
        found, stack = [], [tree]
        while stack:
            node = stack.pop()
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
            if node.get("pid"):
                outer, inner, title = node["rect"], node["window_rect"], node["deco_rect"]
                # A floating window's title bar stands above its rectangle.
                top = min(outer["y"], title["y"]) if title["height"] else outer["y"]
                content_top = outer["y"] + inner["y"]
                found.append({"name": node.get("name"), "shell": node.get("shell"),
                              "focused": node.get("focused", False),
                              "rect": (outer["x"] + inner["x"], content_top,
                                       inner["width"], inner["height"]),
                              "frame": (outer["x"], top, outer["width"],
                                        outer["y"] + outer["height"] - top),
                              # Until then, the content is reported over the title bar.
                              "placed": content_top >= title["y"] + title["height"]})
        return found

    def window(self, name):
        return next((w for w in self.windows() if w["name"] == name), None)

    def game_window(self):
        # sway adds a floating window's title bar a moment after mapping it, and may report the
        # content over it meanwhile.
        window = self.window("Drovik")
        return window if window and window["placed"] else None

    def dialog_shown(self):
        return self.window(NAME_DIALOG) is not None

    def game_focused(self):
        return (self.window("Drovik") or {}).get("focused")

    def scale(self):
        """The largest output scale: screenshots have this many pixels a logical one."""
        return max(output["scale"] for output in json.loads(
            self.swaymsg("--raw", "--type", "get_outputs")))

    def layout(self):
        """The output layout's logical size."""
        outputs = json.loads(self.swaymsg("--raw", "--type", "get_outputs"))
        return (max(o["rect"]["x"] + o["rect"]["width"] for o in outputs),
                max(o["rect"]["y"] + o["rect"]["height"] for o in outputs))

    def _grab(self):
        return Screenshot.from_ppm(self.run("grim", "-c", "-t", "ppm", "-", binary=True))

    def type_text(self, text, then_key=None):
        """Types text, then presses a key. Each wtype brings a new keyboard, whose keymap the
        game must take in before the first key means anything: hence the pause."""
        self.run("wtype", "-s", "150", *([text] if text else []),
                 *(["-k", then_key] if then_key else []))

    def key(self, name):
        self.type_text("", name)


Compositor = Sway


class DBusDesktop(Desktop):
    """A desktop whose compositor lives on a D-Bus session bus of its own (mutter, KWin): the
    bus daemon holds the namespaces, and desktop_client.py speaks to the compositor."""

    # Xwayland's socket folder, made by root and open to all, as a system's is: the compositor,
    # running as nobody, could not make it.
    NAMESPACE = ("mount -t tmpfs -o mode=1777 tmpfs /tmp && mkdir -m 1777 /tmp/.X11-unix && "
                 "exec \"$@\"")

    def _prepare_files(self):
        super()._prepare_files()
        self.client_script = os.path.join(self.base, "desktop_client.py")
        shutil.copy(CLIENT_SCRIPT, self.client_script)
        os.chmod(self.client_script, 0o644)
        bus = os.path.join(self.runtime, "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus

    def _start_bus(self):
        self._start_holder(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]],
                           self.env, self._log("dbus"))
        wait_for("the session bus", lambda: os.path.exists(os.path.join(self.runtime, "bus")))

    def _wait_for_displays(self, compositor, log):
        def sockets():
            if compositor.poll() is not None:
                raise RuntimeError(f"{self.name}: the compositor ended with "
                                   f"{compositor.returncode}; see {log.name}")
            wayland = [n for n in os.listdir(self.runtime)
                       if n.startswith("wayland-") and "." not in n]
            displays = self._x_displays()
            return (wayland, displays) if wayland and displays else None

        wayland, displays = wait_for("the compositor's sockets", sockets, timeout=30)
        self.env["WAYLAND_DISPLAY"] = wayland[0]
        self.env["DISPLAY"] = ":" + sorted(displays)[0].removeprefix("X")

    def _grab(self):
        path = os.path.join(self.shared, "shot.rgb")
        width, height = (int(v) for v in self.client.command(f"shot {path}").split())
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        return Screenshot(width, height, data)

    def bare_desktop(self):
        """The desktop with no cursor drawn: two screenshots, the cursor at two places."""
        shots = []
        for y in (20, SCREEN[1] - 60):
            self.pointer.move_to(SCREEN[0] - 40, y)
            shots.append(self._grab())
        first, second = shots
        data = bytearray(first.row(0, 0, first.width * first.height))
        # The first's cursor rows are taken from the second.
        for y in range(0, 60):
            start = y * first.width * 3
            data[start:start + first.width * 3] = second.row(y)
        return Screenshot(first.width, first.height, bytes(data))

    def game_shell(self):
        """xwayland when the game's window is an X window, otherwise xdg_shell."""
        return "xwayland" if self.x_window_shown("Drovik") else "xdg_shell"


class Mutter(DBusDesktop):
    """GNOME's compositor, mutter 43, headless on a virtual monitor, with Xwayland; PipeWire
    carries its screen casts."""

    def _start(self):
        self._start_bus()
        self.spawn(["pipewire"], output=self._log("pipewire"))
        # wireplumber started before PipeWire listens gives up at once ("Failed to connect to
        # PipeWire"), and nothing then links a screen cast to its reader.
        wait_for("PipeWire's socket", lambda: os.path.exists(os.path.join(self.runtime,
                                                                           "pipewire-0")))
        self.spawn(["wireplumber"], output=self._log("wireplumber"))
        self.log = self._log("mutter")
        mutter = self.spawn(["mutter", "--headless", "--wayland", "--virtual-monitor",
                             f"{SCREEN[0]}x{SCREEN[1]}"], output=self.log)
        self._wait_for_displays(mutter, self.log)
        # mutter's Xwayland lets in only the clients holding its cookie, as a GNOME session's
        # clients do through XAUTHORITY.
        cookie = wait_for("mutter's Xwayland cookie", lambda: [
            n for n in os.listdir(self.runtime) if n.startswith(".mutter-Xwaylandauth")])
        self.env["XAUTHORITY"] = os.path.join(self.runtime, cookie[0])
        self.client = VirtualPointer(self.spawn(["python3", self.client_script, "mutter"],
                                                pipes=True))
        self.pointer = self.client
        self.background = self.bare_desktop()

    def game_window(self):
        """mutter tells no client where windows stand: the game's content is found on the
        screen, its field the first run of 450 black pixels down the screen (the desktop is
        never pure black), its menu bar the light rows above it. The frame is what differs
        from the bare desktop around it."""
        shot = self._grab()
        for y in range(shot.height - FIELD[1]):
            left = shot.black_run(y, FIELD[0])
            if left is not None:
                break
        else:
            return None
        top = y - MENU_BAR
        if top < 0 or any(sum(shot.pixel(left + 1, row)) <= 600 for row in range(top, y)):
            return None
        rect = (left, top, FIELD[0], y + FIELD[1] - top)
        frame = self._frame(shot, rect)
        shell = self.game_shell()
        # The game's outer top: on X, the frame mutter says it draws; on the Wayland plugin, the
        # title bar Qt draws itself, the top of what differs from the desktop (it casts no
        # shadow).
        outer_top = top - self.x_frame_top() if shell == "xwayland" else frame[1]
        return {"rect": rect, "frame": frame, "shell": shell, "outer_top": outer_top}

    def dialog_shown(self):
        """Whether the name dialog is shown: an X window of its name through Xwayland; on the
        Wayland plugin, a box of Qt's window colour outside the game's frame (its bars and
        borders are of that colour) or over its field."""
        if self.game_shell() == "xwayland":
            return self.x_window_shown(NAME_DIALOG)
        shot = self.screenshot()
        left, top, width, height = self.placed["frame"]
        field_left, field_top, field_width, field_height = field_rect(self.placed)
        colour = bytes(QT_WINDOW)
        count = lambda y, x0, x1: shot.row(y, max(x0, 0), min(x1, shot.width)).count(colour)
        outside = sum(count(y, 0, shot.width) -
                      (count(y, left, left + width) if top <= y < top + height else 0)
                      for y in range(shot.height))
        over_field = sum(count(y, field_left, field_left + field_width)
                         for y in range(field_top, field_top + field_height))
        return outside + over_field > 3000

    def game_focused(self):
        return self.focused("Drovik")

    def focused(self, name):
        """Whether the window of this name has the keyboard: Xwayland's active window; mutter
        tells nothing of Wayland clients, so the game's window there is given a moment."""
        if name != "Drovik" or self.game_shell() == "xwayland":
            return self.run("xdotool", "getactivewindow", "getwindowname",
                            check=False).strip() == name
        time.sleep(0.5)
        return True

    def can_restore(self):
        """mutter without its shell has no taskbar or overview to bring a minimised window back:
        a minimised X window stayed so on _NET_ACTIVE_WINDOW (xdotool windowactivate), and a
        Wayland client cannot ask."""
        return False

    def _frame(self, shot, rect):
        """The rectangle around rect that differs from the bare desktop, spreading out from it
        a row or column at a time."""
        left, top, width, height = rect
        right, bottom = left + width, top + height

        def differs_row(y, x0, x1):
            return shot.differing(y, x0, x1, self.background.row(y, x0, x1), DITHER)

        def differs_column(x, y0, y1):
            return any(shot.differing(y, x, x + 1, self.background.row(y, x, x + 1), DITHER)
                       for y in range(y0, y1))

        grown = True
        while grown:
            grown = False
            if top > 0 and differs_row(top - 1, left, right):
                top, grown = top - 1, True
            if bottom < shot.height and differs_row(bottom, left, right):
                bottom, grown = bottom + 1, True
            if left > 0 and differs_column(left - 1, top, bottom):
                left, grown = left - 1, True
            if right < shot.width and differs_column(right, top, bottom):
                right, grown = right + 1, True
        return left, top, right - left, bottom - top


class KWin(DBusDesktop):
    """KDE's compositor, KWin 5.27, on its virtual backend with Xwayland."""

    def _prepare_files(self):
        super()._prepare_files()
        # Debian's kwin_wayland carries a file capability (CAP_SYS_RESOURCE), which a sandboxed
        # runner refuses to execute; a copy has none, and KWin needs none of it.
        self.kwin_binary = self._copy_executable(shutil.which("kwin_wayland") or "kwin_wayland")
        self.input_binary = self._copy_executable(FAKE_INPUT_BINARY)
        # KWin grants its fake input and its screenshots only to programs whose desktop files
        # ask for them, found by the executable's path.
        # The client runs on a copy of Python of its own: KWin knows a program by its
        # executable, and Debian's Python has a desktop file of its own.
        python = os.path.realpath(shutil.which("python3", path=self.env["PATH"]))
        self.client_python = os.path.join(self.base, "drovik-desktop-client")
        shutil.copy(python, self.client_python)
        os.chmod(self.client_python, 0o755)
        python = self.client_python
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications)
        for name, program, key, value in [
                ("drovik-test-input", self.input_binary, "X-KDE-Wayland-Interfaces",
                 "org_kde_kwin_fake_input"),
                ("drovik-test-client", python, "X-KDE-DBUS-Restricted-Interfaces",
                 "org.kde.KWin.ScreenShot2")]:
            with open(os.path.join(applications, name + ".desktop"), "w") as f:
                f.write(f"[Desktop Entry]\nType=Application\nName={name}\nExec={program}\n"
                        f"{key}={value}\n")
        for folder, _, files in os.walk(self.env["XDG_DATA_HOME"]):
            for entry in [folder] + [os.path.join(folder, f) for f in files]:
                os.chown(entry, NOBODY, NOBODY)

    def _start(self):
        self._start_bus()
        # The desktop files are read through KDE's service cache; KWin would build it when it
        # starts, and meanwhile find none of them.
        self.run("kbuildsycoca5", "--noincremental")
        self.log = self._log("kwin")
        kwin = self.spawn([self.kwin_binary, "--virtual", "--xwayland", "--width",
                           str(SCREEN[0]), "--height", str(SCREEN[1]), "--no-lockscreen",
                           "--no-kactivities"], output=self.log,
                          # Its log tells which desktop file granted what.
                          env={"QT_LOGGING_RULES": "KWIN_UTILS.debug=true"})
        self._wait_for_displays(kwin, self.log)
        wait_for("KWin's screenshots", lambda: self.run(
            "dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
            "/org/kde/KWin/ScreenShot2", "org.freedesktop.DBus.Peer.Ping", check=False))
        self.client = LineClient(self.spawn([self.client_python, self.client_script, "kwin",
                                             self.shared], pipes=True))
        self.pointer = VirtualPointer(self.spawn([self.input_binary], pipes=True))
        # KWin drops a move that would take the pointer off every screen, rather than stopping
        # it at the edge.
        self.pointer.longest_move = 100
        attempts = []

        def shot():
            try:
                return self._grab()
            except RuntimeError as refusal:
                attempts.append(str(refusal))
                return None

        wait_for("KWin's screenshots", shot, timeout=15, interval=0.5)
        if attempts:
            print(f"KWin refused screenshots before granting them: {attempts}")
        self.background = self.bare_desktop()

    def windows(self):
        return json.loads(self.client.command("windows"))

    def script(self, code):
        """Runs KWin script code with `window` the game's main window."""
        self.client.command("script " + code)

    def game_window(self):
        window = next((w for w in self.windows() if w["caption"] == "Drovik"), None)
        if not window or window["minimized"]:
            return None
        # KWin 5.27 tells a window's frame and its buffer. A Wayland client's buffer is its
        # content (KWin draws the frame); an X window's buffer is its frame, whose title bar is
        # as tall as KWin tells its X clients. The game's outer top is the frame's as it knows
        # it: on X, that frame; on the Wayland plugin Qt knows of no frame KWin draws.
        frame, shell = tuple(window["frame"]), self.game_shell()
        if shell == "xwayland":
            above = self.x_frame_top()
            rect = (frame[0], frame[1] + above, frame[2], frame[3] - above)
            outer_top = frame[1]
        else:
            rect = tuple(window["rect"] or window["buffer"])
            outer_top = rect[1]
        return {"rect": rect, "frame": frame, "shell": shell, "outer_top": outer_top,
                "focused": window["active"]}

    def can_restore(self):
        return True

    def minimise(self):
        self.script("window.minimized = true;")

    def restore(self):
        self.script("window.minimized = false; workspace.activeClient = window;")

    def dialog_shown(self):
        return any(w["caption"] == NAME_DIALOG for w in self.windows())

    def game_focused(self):
        return self.focused("Drovik")

    def focused(self, name):
        return any(w["caption"] == name and w["active"] for w in self.windows())
