"""Runs the built game in a headless Wayland compositor and drives it the way a player does.

The compositor is sway (wlroots' headless backend, software rendering) with Xwayland. sway will
not run as root, so it and every client run as nobody, with their own XDG_RUNTIME_DIR. It runs
in its own mount and network namespace with a private /tmp, so Xwayland's display number and
sockets are its own; clients join those namespaces with nsenter. Every process is started so
that its real id is held here, and each is stopped by that id.

The seat has no input device but our virtual pointer (drovik_virtual_pointer), which moves the
pointer as a mouse does, relative moves included. wtype presses keys, grim takes screenshots,
swaymsg tells where windows stand, xdotool reads the X pointer on Xwayland.

    with Compositor("name") as c:
        game = c.start_game(platform=None)
        ...
"""

import json
import os
import shutil
import stat
import subprocess
import tempfile

from harness import FIELD, OUT, SCREEN, wait_for

BINARY = os.environ.get("DROVIK_BINARY", "drovik")
POINTER_BINARY = os.environ.get("DROVIK_VIRTUAL_POINTER", "drovik_virtual_pointer")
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
    """The whole output as grim gives it: pixel(x, y) gives (r, g, b)."""

    def __init__(self, ppm):
        # P6, width, height, maximum value, then the RGB bytes.
        fields, rest = [], ppm
        while len(fields) < 4:
            rest = rest.lstrip()
            end = next(i for i, byte in enumerate(rest) if chr(byte).isspace())
            fields.append(rest[:end])
            rest = rest[end:]
        if fields[0] != b"P6" or fields[3] != b"255":
            raise RuntimeError("grim gave no 8-bit PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self._data = rest[1:]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self._data[i:i + 3])

    def row(self, y, left=0, right=None):
        """The raw bytes of row y from column left up to column right."""
        start = (y * self.width + left) * 3
        return self._data[start:(y * self.width + (self.width if right is None else right)) * 3]

    def differing_outside(self, rect, colour):
        """The points outside the rectangle (left, top, width, height) not of this colour."""
        left, top, width, height = rect
        plain = bytes(colour) * self.width
        found = []
        for y in range(self.height):
            spans = [(0, left), (left + width, self.width)] if top <= y < top + height \
                else [(0, self.width)]
            for start, end in spans:
                if end > start and self.row(y, start, end) != plain[:(end - start) * 3]:
                    found += [(x, y) for x in range(start, end) if self.pixel(x, y) != colour]
        return found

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


class VirtualPointer:
    """Our pointer client, kept connected: each call waits until the compositor has the move."""

    def __init__(self, process):
        self.process = process
        line = process.stdout.readline().strip()
        if line != "ready":
            raise RuntimeError(f"the virtual pointer did not start: {line!r}")

    def _command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError(f"the virtual pointer answered {answer!r} to {line!r}")

    def move_to(self, x, y, layout=SCREEN):
        """To (x, y) of the output layout, whose logical size is layout."""
        self._command(f"to {x} {y} {layout[0]} {layout[1]}")

    def move_by(self, dx, dy):
        self._command(f"move {dx} {dy}")

    def click(self, button="left"):
        self._command(f"press {button}")
        self._command(f"release {button}")


class Compositor:
    """One headless sway, its Xwayland and the clients started in it, all gone at the end."""

    def __init__(self, name, outputs=OUTPUTS):
        """outputs: sway's settings of each headless output, "HEADLESS-n mode ... scale ..."."""
        self.name = name
        self.outputs = list(outputs)
        self.processes = []  # every process started, to be stopped by its id
        self.sway = None
        self.pointer = None
        self.logs = []
        self.base = None
        self.x_reader = None

    def __enter__(self):
        try:
            self._prepare_files()
            self._start_sway()
            self.pointer = VirtualPointer(self.spawn([self.pointer_binary], pipes=True))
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

    # --- the compositor ---

    def _prepare_files(self):
        self.base = tempfile.mkdtemp(prefix="drovik-wayland-", dir=SESSION_PARENT)
        os.chmod(self.base, 0o755)
        self.runtime = os.path.join(self.base, "runtime")
        self.home = os.path.join(self.base, "home")
        for folder in (self.runtime, self.home):
            os.mkdir(folder, 0o700)
            os.chown(folder, NOBODY, NOBODY)
        self.config = os.path.join(self.base, "config")
        with open(self.config, "w") as f:
            f.write(CONFIG + "".join(f"output {output}\n" for output in self.outputs))
        # The binaries are built by root, possibly in folders nobody cannot enter: nobody runs
        # copies.
        self.game_binary = self._copy_executable(BINARY)
        self.pointer_binary = self._copy_executable(POINTER_BINARY)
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

    def _start_sway(self):
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS=str(len(self.outputs)))
        self.log = open(os.path.join(OUT, f"{self.name}-sway.log"), "w")
        self.logs.append(self.log)
        # unshare and sh replace themselves by what they run, so the id held is sway's.
        namespace = "mount -t tmpfs -o mode=1777 tmpfs /tmp && exec \"$@\""
        self.sway = subprocess.Popen(
            ["unshare", "--mount", "--net", "--", "sh", "-c", namespace, "sh", *AS_NOBODY,
             "sway", "--config", self.config],
            env=env, cwd=self.base, stdout=self.log, stderr=subprocess.STDOUT)
        self.processes.append(self.sway)

        def sockets():
            if self.sway.poll() is not None:
                raise RuntimeError(f"sway ended with {self.sway.returncode}; see {self.log.name}")
            names = os.listdir(self.runtime)
            wayland = [n for n in names if n.startswith("wayland-") and "." not in n]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            x11 = f"/proc/{self.sway.pid}/root/tmp/.X11-unix"
            displays = os.listdir(x11) if os.path.isdir(x11) else []
            return (wayland, ipc, displays) if wayland and ipc and displays else None

        wayland, ipc, displays = wait_for("sway's sockets", sockets)
        self.env["WAYLAND_DISPLAY"] = wayland[0]
        self.env["DISPLAY"] = ":" + displays[0].removeprefix("X")
        self.swaysock = os.path.join(self.runtime, ipc[0])

    def _in_session(self, command, env):
        """The command line that runs command as nobody in the compositor's namespaces, with
        the session's environment and nothing else."""
        variables = [f"{k}={v}" for k, v in {**self.env, **(env or {})}.items()]
        return ["nsenter", f"--target={self.sway.pid}", "--mount", "--net", "--", *AS_NOBODY,
                "env", "-i", *variables, *command]

    def spawn(self, command, env=None, pipes=False, output=None):
        """Starts a client as nobody inside the compositor's namespaces; nsenter and setpriv
        replace themselves by it, so the process held is the client itself."""
        process = subprocess.Popen(
            self._in_session(command, env),
            stdin=subprocess.PIPE if pipes else subprocess.DEVNULL,
            stdout=subprocess.PIPE if pipes else (output or subprocess.DEVNULL),
            stderr=output or None, text=pipes)
        self.processes.append(process)
        return process

    def run(self, *command, env=None, binary=False):
        """Runs a tool in the session to its end and gives what it printed."""
        result = subprocess.run(
            self._in_session(command, env), capture_output=True, timeout=30, text=not binary)
        if result.returncode != 0:
            raise RuntimeError(f"{command[0]} failed: {result.stderr}")
        return result.stdout

    def swaymsg(self, *arguments):
        """Runs a sway command, or a query, over its IPC socket; gives sway's answer."""
        return self.run("swaymsg", *arguments, env={"SWAYSOCK": self.swaysock})

    # --- what a player sees and does ---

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

    def scale(self):
        """The largest output scale: screenshots have this many pixels a logical one."""
        return max(output["scale"] for output in json.loads(
            self.swaymsg("--raw", "--type", "get_outputs")))

    def layout(self):
        """The output layout's logical size."""
        outputs = json.loads(self.swaymsg("--raw", "--type", "get_outputs"))
        return (max(o["rect"]["x"] + o["rect"]["width"] for o in outputs),
                max(o["rect"]["y"] + o["rect"]["height"] for o in outputs))

    def screenshot(self, label=None):
        """The outputs with the cursor drawn in, in device pixels of the largest scale; kept as a
        PNG in the build folder when labelled."""
        shot = self.run("grim", "-c", "-t", "ppm", "-", binary=True)
        if label:
            path = os.path.join(OUT, f"{self.name}-{label}.ppm")
            with open(path, "wb") as f:
                f.write(shot)
            subprocess.run(["convert", path, path[:-4] + ".png"], check=False)
            os.remove(path)
        return Screenshot(shot)

    def key(self, name):
        self.type_text("", name)

    def type_text(self, text, then_key=None):
        """Types text, then presses a key. Each wtype brings a new keyboard, whose keymap the
        game must take in before the first key means anything: hence the pause."""
        self.run("wtype", "-s", "150", *([text] if text else []),
                 *(["-k", then_key] if then_key else []))

    def x_pointer(self):
        """Where the X pointer stands, as Xwayland's clients see it. Asked of one X client kept
        connected: a run does not last long enough for a process a question."""
        if self.x_reader is None:
            self.x_reader = self.spawn(["python3", "-c", X_POINTER_READER], pipes=True)
        self.x_reader.stdin.write("\n")
        self.x_reader.stdin.flush()
        x, y = self.x_reader.stdout.readline().split()
        return int(x), int(y)

    def start_game(self, env=None):
        """Starts the game and waits until its window stands where it stays, with the title
        block shown; gives the process and the window."""
        self.game_log = open(os.path.join(OUT, f"{self.name}-game.log"), "w")
        self.logs.append(self.game_log)
        game = self.spawn([self.game_binary], env=env, output=self.game_log)

        def placed():
            # sway adds a floating window's title bar a moment after mapping it, and may report
            # the content over it meanwhile: the window is where the screen shows the light menu
            # bar at its content's top and the title block in its playfield.
            window = self.window("Drovik")
            if not window or not window["placed"]:
                return None
            shot = self.screenshot()
            scale = self.scale()
            left, top, width, height = (round(v * scale) for v in window["rect"])
            bar_shown = all(sum(shot.pixel(x, top + 1)) > 600 for x in (left + 1, left + width - 2))
            return window if bar_shown and shot.has((left, top, width, height), WHITE) else None

        return game, wait_for("the game's window and its title block", placed)

    def game_output(self):
        with open(self.game_log.name) as log:
            return log.read()

