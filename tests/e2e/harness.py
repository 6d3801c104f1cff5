"""Runs the built game in a private X server and drives it the way a player does.

Xvfb is the X server, xdotool moves the pointer and presses keys, xwininfo measures windows,
ImageMagick's import keeps screenshots (in the build folder) and libX11 through ctypes reads
pixels and the pointer's image quickly. The game's data folder is a temporary directory.

    with Session() as s:
        s.start_run()
        ...
"""

import contextlib
import ctypes
import json
import math
import os
import re
import shutil
import subprocess
import tempfile
import time

BINARY = os.environ.get("DROVIK_BINARY", "drovik")
SCORES = os.environ.get("DROVIK_SCORES_BINARY", "drovik-scores")
OUT = os.environ.get("DROVIK_E2E_OUT", tempfile.gettempdir())
SCREEN = (1024, 768)
FIELD = (450, 300)
NAME_DIALOG = "You did it!"
# Black and the game's bright colours: the only ones a playfield shows when nothing is blended.
PALETTE = {(0, 0, 0), (128, 128, 128)} | {(r, g, b) for r in (0, 255) for g in (0, 255)
                                          for b in (0, 255)}


def block_grid(rows, bytes_per_pixel):
    """The grid of square blocks a picture (its rows as bytes) is drawn in: (size, (x, y)), the
    largest size such that every size x size block from the corner (x, y) is of one colour, and
    the first block's corner. (1, (0, 0)) for a picture that is not drawn in blocks; (0, (0, 0))
    for a picture of one colour."""
    changes_y = [y for y in range(1, len(rows)) if rows[y] != rows[y - 1]]
    changes_x = set()
    n = bytes_per_pixel
    for row in set(rows):
        pixels = [row[i:i + n] for i in range(0, len(row), n)]
        changes_x.update(x for x in range(1, len(pixels)) if pixels[x] != pixels[x - 1])
    size = 0
    for changes in (sorted(changes_x), changes_y):
        for a, b in zip(changes, changes[1:]):
            size = math.gcd(size, b - a)
    if size == 0:  # one change or none along each axis: no spacing to measure
        size = math.gcd(min(changes_x, default=0), min(changes_y, default=0))
    if size == 0:
        return 0, (0, 0)
    return size, (min(changes_x, default=0) % size, min(changes_y, default=0) % size)


def wait_for(what, condition, timeout=20.0, interval=0.02):
    """Polls until condition() gives something true and returns it; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def read_table(path):
    """drovik-scores' exit status for the score file at path, and the table it read."""
    result = subprocess.run([SCORES, "--json", "--file", path], capture_output=True, text=True,
                            timeout=30)
    return result.returncode, json.loads(result.stdout or "null")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong))]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class Pixels:
    """A rectangle of the screen: pixel(x, y) in screen coordinates gives (r, g, b)."""

    def __init__(self, left, top, width, height, rows):
        self.left, self.top, self.width, self.height = left, top, width, height
        self._rows = rows

    def pixel(self, x, y):
        row = self._rows[y - self.top]
        i = (x - self.left) * 4
        return row[i + 2], row[i + 1], row[i]

    def blocks(self):
        """block_grid of these pixels."""
        return block_grid(self._rows, 4)

    def colours(self):
        return {self.pixel(self.left + x, self.top + y)
                for y in range(self.height) for x in range(self.width)}

    def rows_with(self, colour):
        """The screen rows in which some pixel has this colour."""
        return [self.top + r for r in range(self.height)
                if any(self.pixel(self.left + c, self.top + r) == colour
                       for c in range(self.width))]


class XDisplay:
    """The few Xlib calls that would be slow as a process each."""

    def __init__(self, name):
        self._x11 = ctypes.CDLL("libX11.so.6")
        self._xfixes = ctypes.CDLL("libXfixes.so.3")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self._x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_ulong, ctypes.c_int]
        self._x11.XFree.argtypes = [ctypes.c_void_p]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
        self._xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self._x11.XInternAtom.restype = ctypes.c_ulong
        self._x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self._x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.c_long, ctypes.POINTER(_XEvent)]
        self._x11.XFlush.argtypes = [ctypes.c_void_p]
        self._x11.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong))]
        self._display = self._x11.XOpenDisplay(name.encode())
        if not self._display:
            raise RuntimeError(f"cannot open display {name}")
        self._root = self._x11.XDefaultRootWindow(self._display)

    def close(self):
        self._x11.XCloseDisplay(self._display)

    def grab(self, left, top, width, height):
        image = self._x11.XGetImage(self._display, self._root, left, top, width, height,
                                    0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        try:
            im = image.contents
            if im.bits_per_pixel != 32:
                raise RuntimeError("the screen is expected at 24 bits a pixel")
            rows = [bytes(im.data[r * im.bytes_per_line:r * im.bytes_per_line + width * 4])
                    for r in range(height)]
        finally:
            self._x11.XFree(image.contents.data)
            self._x11.XFree(image)
        return Pixels(left, top, width, height, rows)

    def cursor_visible(self):
        """Whether the pointer's current image has any pixel that is not fully transparent."""
        image = self._xfixes.XFixesGetCursorImage(self._display)
        try:
            im = image.contents
            return any(im.pixels[i] >> 24 for i in range(im.width * im.height))
        finally:
            self._x11.XFree(image)

    def ask_to_close(self, window):
        """Asks the window manager to close the window, as a taskbar or pager does
        (_NET_CLOSE_WINDOW); the window manager passes it on as WM_DELETE_WINDOW."""
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.send_event = True
        event.xclient.window = int(window)
        event.xclient.message_type = self._x11.XInternAtom(self._display, b"_NET_CLOSE_WINDOW",
                                                           False)
        event.xclient.format = 32
        event.xclient.data[1] = 2  # from a pager or taskbar: the player's own request
        substructure = (1 << 19) | (1 << 20)  # SubstructureNotify and SubstructureRedirect
        self._x11.XSendEvent(self._display, self._root, False, substructure, event)
        self._x11.XFlush(self._display)

    def window_icons(self, window):
        """The window's icons as the window manager gets them (_NET_WM_ICON):
        {size: [0xRRGGBB, ...] row by row}."""
        atom = self._x11.XInternAtom(self._display, b"_NET_WM_ICON", False)
        kind, unit = ctypes.c_ulong(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ulong)()
        self._x11.XGetWindowProperty(self._display, int(window), atom, 0, 1 << 24, False, 0,
                                     ctypes.byref(kind), ctypes.byref(unit),
                                     ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data))
        if not data:
            return {}
        try:  # 32-bit items come as C longs: width, height, then the ARGB pixels, per icon
            values = [data[i] & 0xFFFFFFFF for i in range(count.value)]
        finally:
            self._x11.XFree(data)
        icons, i = {}, 0
        while i + 2 <= len(values):
            width, height = values[i], values[i + 1]
            if width == height:
                icons[width] = [v & 0xFFFFFF for v in values[i + 2:i + 2 + width * height]]
            i += 2 + width * height
        return icons


class Session:
    """One X server and one game in it, both gone when the session ends."""

    def __init__(self, name="session", binary=None, data_home=None, args=(), as_user=None,
                 window_manager=False, screen=SCREEN, env=None, resources=None, monitors=()):
        """data_home: a data folder that outlives the session, for a game started again;
        args: the game's command line after its name; as_user: a user id to run the game as,
        when root runs the tests; window_manager: frame the windows with openbox, as on a
        player's desktop; screen: the X screen's size; env: more of the game's environment;
        resources: X resources for the server (Xft.dpi); monitors: the screen split into
        monitors, each (name, width, height, left, top), the first the primary."""
        self.name = name
        self.screen = screen
        self.extra_env = dict(env or {})
        self.resources = resources
        self.monitors = list(monitors)
        self.as_user = as_user
        self.window_manager = window_manager
        self.wm = None
        self.binary = binary or BINARY
        self.args = list(args)
        self.temp = tempfile.mkdtemp(prefix="drovik-e2e-")
        self.data_home = data_home or os.path.join(self.temp, "data")
        self.score_file = os.path.join(self.data_home, "drovik", "drovik21.ini")
        self.xvfb = None
        self.game = None
        self.log = None
        self.x = None

    def __enter__(self):
        try:
            self._start_x()
            self.start_game()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.log:
            self.log.close()
        if self.wm:
            self.wm.kill()
            self.wm.wait()
        if self.x:  # before the server goes, or Xlib ends this process
            self.x.close()
        if self.xvfb:
            self.xvfb.kill()
            self.xvfb.wait()
        shutil.rmtree(self.temp, ignore_errors=True)

    # --- the X server and the game ---

    def _start_x(self):
        # -displayfd: Xvfb picks a free display number itself and writes it to us when ready.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
             "-screen", "0", f"{self.screen[0]}x{self.screen[1]}x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        runtime = os.path.join(self.temp, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env.update(DISPLAY=self.display, XDG_DATA_HOME=self.data_home,
                        XDG_RUNTIME_DIR=runtime)
        self.x = XDisplay(self.display)
        if self.resources:
            subprocess.run(["xrdb", "-merge"], input=self.resources, env=self.env, text=True,
                           check=True, timeout=30)
        for i, (name, width, height, left, top) in enumerate(self.monitors):
            # Millimetres as at 96 dots an inch; a leading star makes the first the primary.
            size = f"{width}/{width * 254 // 960}x{height}/{height * 254 // 960}"
            subprocess.run(["xrandr", "--setmonitor", ("*" if i == 0 else "") + name,
                            f"{size}+{left}+{top}", "none"], env=self.env, check=True,
                           capture_output=True, timeout=30)
        self.env.update(self.extra_env)
        if self.window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for("the window manager", lambda: "window id" in self.run(
                "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))

    def start_game(self):
        """Starts the game and waits for its window; gives the seconds until it showed."""
        self.started = time.monotonic()
        self.log = open(os.path.join(self.temp, "game.log"), "w")
        command = [self.binary, *self.args]
        if self.as_user is not None:
            # The user needs its own runtime folder, as a desktop session gives it.
            os.chmod(self.temp, 0o711)
            os.chown(self.env["XDG_RUNTIME_DIR"], self.as_user, self.as_user)
            command = ["setpriv", f"--reuid={self.as_user}", f"--regid={self.as_user}",
                       "--clear-groups", "--"] + command
        self.game = subprocess.Popen(command, env=self.env, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.window = wait_for("the game's window", lambda: self.find_window("^Drovik$"))
        return time.monotonic() - self.started

    def game_output(self):
        with open(self.log.name) as log:
            return log.read()

    def wait_exit(self, timeout=20.0):
        wait_for("the game to end", lambda: self.game.poll() is not None, timeout)
        return self.game.returncode

    # --- X tools ---

    def run(self, *command):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                timeout=30)
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *map(str, args))

    def find_window(self, name):
        ids = self.xdotool("search", "--onlyvisible", "--name", name).split()
        return ids[0] if ids else None

    def window_rect(self, window=None):
        info = self.run("xwininfo", "-id", window or self.window)
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width"), value("Height"))

    def frame_extents(self):
        """The window manager's frame around the game's window: left, right, top, bottom."""
        extents = self.run("xprop", "-id", self.window, "_NET_FRAME_EXTENTS")
        return tuple(map(int, re.findall(r"\d+", extents.split("=")[1])))

    def click_close_button(self):
        """Clicks the close button at the right end of the frame's title bar, a square as high
        as the bar."""
        left, top, width, _ = self.window_rect()
        _, right_edge, title, _ = self.frame_extents()
        self.move_pointer(left + width + right_edge - title // 2 - 1, top - title // 2)
        self.xdotool("click", "1")

    def move_pointer(self, x, y, relative=False):
        """Moves the pointer (to x, y or by x, y) and gives where it then stands."""
        move = ["mousemove_relative", "--", x, y] if relative else ["mousemove", x, y]
        # xdotool gives up on an X error, as when the game's lane window it moves the pointer
        # over is replaced at that moment (the window moved): then it is asked again.
        for _ in range(3):
            shell = self.xdotool(*move, "getmouselocation", "--shell")
            if "X=" in shell:
                break
        return self._location(shell)

    def pointer(self):
        return self._location(self.xdotool("getmouselocation", "--shell"))

    @staticmethod
    def _location(shell):
        return (int(re.search(r"X=(-?\d+)", shell).group(1)),
                int(re.search(r"Y=(-?\d+)", shell).group(1)))

    def pointer_is_free(self):
        """The pointer reaches both far corners of the screen."""
        corners = [(5, 5), (SCREEN[0] - 6, SCREEN[1] - 6)]
        return all(self.move_pointer(*corner) == corner for corner in corners)

    def key(self, *names):
        self.xdotool("key", *names)

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", text)

    def screenshot(self, label):
        """Keeps a picture of the whole screen in the build folder for whoever reads the log."""
        path = os.path.join(OUT, f"{self.name}-{label}.png")
        self.run("import", "-window", "root", path)
        return path

    # --- the game's window ---

    def field(self):
        """The client area as (left, top, width, height): black below the light menu bar."""
        left, top, width, height = self.window_rect()
        column = self.x.grab(left, top, 1, height)
        field_top = next(y for y in range(top, top + height) if column.pixel(left, y) == (0, 0, 0))
        return left, field_top, width, top + height - field_top

    def wait_for_title(self):
        """Waits until the title block stands in the client area; gives its pixels."""
        left, top, width, height = self.field()

        def title_shown():
            shot = self.x.grab(left, top, width, height)
            return shot if shot.rows_with((255, 255, 255)) else None

        return wait_for("the title block", title_shown, interval=0.005)

    def menu_item_at(self, index):
        """The centre of the index-th item on the menu bar, found by its dark caption pixels."""
        def drawn_bar():
            # A window just shown may not have drawn its bar yet, or may still be moving.
            try:
                left, top, width, _ = self.window_rect()
                _, field_top, _, _ = self.field()
            except (StopIteration, ValueError, AttributeError):
                return None
            return (left, top, width, field_top) if field_top > top else None

        left, top, width, field_top = wait_for("the menu bar drawn", drawn_bar)
        bar = self.x.grab(left, top, width, field_top - top)
        middle = top + (field_top - top) // 2
        dark = [x for x in range(left, left + width)
                if min(sum(bar.pixel(x, y)) for y in range(top, field_top)) < 300]
        items, start, last = [], None, None
        for x in dark:  # gaps wider than a letter's separate the captions
            if start is None or x - last > 8:
                if start is not None:
                    items.append((start, last))
                start = x
            last = x
        items.append((start, last))
        first, end = items[index]
        return (first + end) // 2, middle

    def lane(self):
        """The lane a run confines the pointer to, worked out from where the window stands:
        the outer frame's corner is one 3-pixel border left of the client and at the window's
        top (no window manager draws a frame here)."""
        left, top, _, _ = self.window_rect()
        field_left, _, field_width, field_height = self.field()
        outer_left = field_left - 3
        row = top + field_height - 40
        return outer_left + 5, outer_left + field_width + 2, row

    def start_run(self):
        """Chooses Start and waits until the pointer is held on the lane."""
        self.move_pointer(*self.menu_item_at(0))
        self.xdotool("click", "1")
        _, _, row = self.lane()
        wait_for("the pointer on the lane", lambda: self.pointer()[1] == row)

    def sweep_until_hit(self):
        """Sweeps the pointer along the lane until an obstacle ends the run (the name dialog of
        a first run shows)."""
        low, high, row = self.lane()
        x, step = low + 10, 17
        while not self.find_window(NAME_DIALOG):
            x += step
            if not low + 10 <= x <= high - 10:
                step = -step
                x += 2 * step
            # Not move_pointer: the run may end between the test and the move, and where the
            # pointer then stands is of no interest here.
            self.xdotool("mousemove", x, row)
            time.sleep(0.03)

    def answer_name_dialog(self, name):
        dialog = wait_for("the name dialog", lambda: self.find_window(NAME_DIALOG), timeout=60)
        self.type_text(name)
        self.key("Return")
        wait_for("the name dialog to close", lambda: not self.find_window(NAME_DIALOG))
        return dialog


@contextlib.contextmanager
def session(name, binary=None, data_home=None, args=(), as_user=None, window_manager=False,
            **screen):
    """A Session; screen: its screen, env, resources and monitors."""
    with Session(name, binary, data_home, args, as_user, window_manager, **screen) as s:
        try:
            yield s
        except BaseException:
            s.screenshot("failure")
            print(s.game_output())
            raise
