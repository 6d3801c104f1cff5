#!/usr/bin/env python3
"""drovik.exe under Wine at several screen scales (the prefix's LogPixels): the same 450 x 300
field zoomed by the whole factor k, every game pixel an exact k x k block and none a blend, the
pointer held on the middle device row of the lane's game row from its left end to its right end,
the mark drawn where the pointer stands, a run played until a disc hits, the pointer free again,
and the name dialog scaled with the screen.

Run inside tests/e2e/wine_session.sh (DISPLAY, WINEPREFIX and WINE64 set), as scripts/windows-test
does. Usage: tests/e2e/wine_scales.py [path/to/drovik.exe]
"""
import glob
import math
import os
import re
import shutil
import subprocess
import sys
import time

FIELD_WIDTH, FIELD_HEIGHT = 450, 300
# LogPixels and the zoom it must give: the whole part of dpi / 96, so 125 % and 150 % show the
# field pixel for pixel, as 100 % does, and 200 % doubles it.
SCALES = [(96, 1), (120, 1), (144, 1), (192, 2)]
BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def shell_values(command, *args):
    return dict(line.split("=", 1) for line in run("xdotool", command, "--shell", *args).split())


def pointer():
    values = shell_values("getmouselocation")
    return int(values["X"]), int(values["Y"])


def wait_window(title, seconds=30.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = run("xdotool", "search", "--name", f"^{re.escape(title)}$", check=False).split()
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def geometry(window):
    values = shell_values("getwindowgeometry", window)
    return {key: int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")}


class Shot:
    """A screenshot of a rectangle of the screen, as rows of RGB triples."""

    def __init__(self, x, y, width, height):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        assert header, "not a screenshot of 8 bits a channel"
        screen_width, pixels = int(header[1]), data[header.end():]
        self.width, self.height = width, height
        self.rows = []
        for r in range(y, y + height):
            line = pixels[(r * screen_width + x) * 3:(r * screen_width + x + width) * 3]
            self.rows.append([tuple(line[c:c + 3]) for c in range(0, width * 3, 3)])

    def zoomed_field(self, top, k):
        """The field read back from its k x k blocks below `top`, and the blocks that are not
        one colour throughout."""
        field, mixed = [], 0
        for gy in range(FIELD_HEIGHT):
            row = []
            for gx in range(FIELD_WIDTH):
                block = {self.rows[top + gy * k + dy][gx * k + dx]
                         for dy in range(k) for dx in range(k)}
                mixed += len(block) > 1
                row.append(next(iter(block)))
            field.append(row)
        return field, mixed

    def run_gcd(self, top, height, vertical):
        """The greatest common divisor of the lengths of the runs of one colour in the area."""
        lengths = 0
        if vertical:
            lines = [[self.rows[top + r][c] for r in range(height)] for c in range(self.width)]
        else:
            lines = [self.rows[top + r] for r in range(height)]
        for line in lines:
            length = 1
            for a, b in zip(line, line[1:]):
                if a == b:
                    length += 1
                else:
                    lengths = math.gcd(lengths, length)
                    length = 1
            lengths = math.gcd(lengths, length)
        return lengths


def main(exe):
    wine = os.environ["WINE64"]
    failures = []
    table = []
    reference = None  # the title screen's field at the first scale
    dialog_at_first = None  # the name dialog's size there
    lane_at_first = None  # the lane's game row there

    def check(what, ok):
        print(("ok: " if ok else "FAILED: ") + what, flush=True)
        if not ok:
            failures.append(what)
        return ok

    for dpi, k in SCALES:
        print(f"--- LogPixels {dpi}", flush=True)
        run(wine, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
            "/d", str(dpi), "/f")
        # No score file: every run is a new best, so the name dialog comes at every scale.
        data = os.path.join(os.environ["WINEPREFIX"], "drive_c/users/*/AppData/Local/Drovik")
        for folder in glob.glob(data):
            shutil.rmtree(folder)
        game = subprocess.Popen([wine, exe], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        row = {"LogPixels": dpi, "k": k}
        try:
            window = wait_window("Drovik")
            if not check(f"{dpi}: the window opens", window is not None):
                continue
            time.sleep(1.0)  # the first paint draws the title block
            g = geometry(window)
            # Without a window manager Wine's X window holds the menu bar and the client area.
            left, width = g["X"], g["WIDTH"]
            full = Shot(left, g["Y"], width, g["HEIGHT"])
            menu = 0
            while menu < full.height and sum(p != BLACK for p in full.rows[menu]) > width // 2:
                menu += 1
            client_height = g["HEIGHT"] - menu
            row["client"] = f"{width}x{client_height}"
            row["margin"] = f"{width - FIELD_WIDTH * k},{client_height - FIELD_HEIGHT * k}"
            check(f"{dpi}: a client area of 450k x 300k device pixels under the menu, no margin",
                  menu > 0 and width == FIELD_WIDTH * k and client_height == FIELD_HEIGHT * k)
            if width != FIELD_WIDTH * k or client_height != FIELD_HEIGHT * k:
                continue
            top = g["Y"] + menu
            across = full.run_gcd(menu, client_height, False)
            down = full.run_gcd(menu, client_height, True)
            blocks = f"{across}x{down}"
            row["blocks"] = blocks
            check(f"{dpi}: runs of one colour come in whole blocks of {k}", blocks == f"{k}x{k}")
            field, mixed = full.zoomed_field(menu, k)
            colours = {p for line in field for p in line}
            check(f"{dpi}: every block is one colour, black or pure white ({mixed} mixed)",
                  mixed == 0 and colours == {BLACK, WHITE})
            if reference is None:
                reference = field
            check(f"{dpi}: the title screen is the same field as at {SCALES[0][0]}",
                  field == reference)

            # Start is the first item on the bar.
            run("xdotool", "mousemove", str(left + 25), str(g["Y"] + menu // 2), "click", "1")
            started = time.monotonic()
            time.sleep(0.5)
            x, lane = pointer()
            offset = lane - top
            game_row = offset // k
            row["lane"] = f"device {offset} = {game_row}*{k}+{offset % k}"
            check(f"{dpi}: the pointer stands on the middle device row of a game row of the field",
                  0 <= offset < FIELD_HEIGHT * k and offset % k == k // 2)
            # The caption and menu bar above the client area grow with the scale while the field
            # does not (at 125 % and 150 % k is 1): the lane must keep its row of the field, but
            # for the few pixels a system's frame does not grow in proportion.
            lane_at_first = lane_at_first if lane_at_first is not None else (game_row, dpi)
            first_row, first_dpi = lane_at_first
            check(f"{dpi}: the lane keeps its row of the field, {first_row} at {first_dpi}",
                  abs(game_row - first_row) <= 3)
            # The lane runs from game column 2 to the last one, each with all its device columns.
            ends = []
            for dx, dy in ((-3000, -400), (3000, 500), (-50, -2000), (50, 2000)):
                run("xdotool", "mousemove_relative", "--", str(dx), str(dy))
                time.sleep(0.05)
                ends.append(pointer())
            row["ends"] = f"{ends[0][0] - left},{ends[1][0] - left}"
            check(f"{dpi}: pushed to each edge, the pointer stays on the lane's ends and row",
                  ends[0] == (left + 2 * k, lane) and ends[1] == (left + FIELD_WIDTH * k - 1, lane)
                  and all(y == lane for _, y in ends))

            # The mark is drawn where the game hears the pointer: a circle of radius 2 three game
            # pixels below it, on the pointer's game column, and never on the pointer's own pixel.
            column = FIELD_WIDTH // 2
            run("xdotool", "mousemove", str(left + column * k + k - 1), str(lane))
            time.sleep(0.3)
            shot = Shot(left, top, width, client_height)
            field, mixed = shot.zoomed_field(0, k)
            check(f"{dpi}: during the run every block is still one colour ({mixed} mixed)",
                  mixed == 0)
            near = [gx for gy in range(game_row + 1, min(game_row + 9, FIELD_HEIGHT))
                    for gx in range(column - 8, column + 9) if field[gy][gx] != BLACK]
            check(f"{dpi}: the mark is drawn centred on the pointer's game column {column}",
                  near and min(near) == column - 2 and max(near) == column + 2
                  and field[game_row][column] == BLACK)

            # Keep still until a disc hits; the pointer stays held until then, and is free after.
            held, free_at = True, None
            while time.monotonic() - started < 30:
                run("xdotool", "mousemove_relative", "--", "0", "-40" if k == 1 else "-80")
                time.sleep(0.1)
                at = pointer()
                if at[1] != lane:
                    free_at = time.monotonic() - started
                    break
                held = held and at == (left + column * k + k - 1, lane)
            row["run"] = f"held {free_at:.1f} s" if free_at is not None and held else "not held"
            check(f"{dpi}: the run holds the pointer until a disc hits, then frees it",
                  held and free_at is not None)
            dialog = wait_window("You did it!", 10)
            if check(f"{dpi}: the name dialog comes for the new best", dialog is not None):
                d = geometry(dialog)
                row["dialog"] = f"{d['WIDTH']}x{d['HEIGHT']}"
                dialog_at_first = dialog_at_first or (d["WIDTH"], d["HEIGHT"], dpi)
                w, h, first = dialog_at_first
                check(f"{dpi}: the dialog grows with the screen's scale from {w}x{h} at {first}",
                      d["WIDTH"] * first >= 0.9 * w * dpi and d["HEIGHT"] * first >= 0.9 * h * dpi)
        finally:
            game.kill()
            game.wait()
            table.append(row)

    columns = ["LogPixels", "k", "client", "margin", "blocks", "lane", "ends", "run", "dialog"]
    print("\n| " + " | ".join(columns) + " |")
    print("|" + "---|" * len(columns))
    for row in table:
        print("| " + " | ".join(str(row.get(c, "-")) for c in columns) + " |")
    print(f"wine scales: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else "build-win64/drovik.exe")))
