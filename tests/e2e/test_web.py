"""The browser version in headless Chromium: a whole session as a player has it, the score file
moving in and out of the page, the run's replay proved by the desktop's tool, and a run sent to
the ranking server that serves the page. Needs the built site (scripts/web-build), for reading the
stored bytes the native drovik-scores (DROVIK_SCORES_BINARY), and for the ranking drovik-board
(DROVIK_BOARD_BINARY, else build-test's)."""

import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.request

from harness import FIELD, PALETTE, block_grid
from web_session import MENU, ROOT, SCORE_KEY, WebSession, wait_for, web_server

SCORES = os.environ.get("DROVIK_SCORES_BINARY") or shutil.which("drovik-scores")
BOARD = os.environ.get("DROVIK_BOARD_BINARY",
                       str(ROOT / "build-test" / "src" / "tools" / "board" / "drovik-board"))
NAME = "Zoë 竜"
# The lane's row in the playfield: where the game holds the pointer.
LANE_ROW = 220
DAMAGED = "Drovikのスコアデータが壊れていました"
REPLAY_KEY = "replays/run-000001.drovik-replay"
PAGE = (0xD4, 0xD0, 0xC8)  # the page's background around the playfield
# Whether the page asks before it is left.
LEAVE = ("const e = new Event('beforeunload', {cancelable: true});"
         "dispatchEvent(e); return e.defaultPrevented;")
# Fills the page's storage to the last character it takes.
FILL_STORAGE = """
for (let size = 1 << 20, n = 0; size >= 1;) {
  try { localStorage.setItem('filler-' + n, 'x'.repeat(size)); ++n; } catch (e) { size >>= 1; }
}"""


def read_with_tool(data):
    """The table as drovik-scores reads the given score file bytes."""
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / SCORE_KEY
        path.write_bytes(bytes(data))
        out = subprocess.run([SCORES, "--file", str(path), "--json"], check=True,
                             capture_output=True, text=True).stdout
    return json.loads(out)


def choose(s, data):
    """Loads `data` as a score file through the page's file input."""
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / SCORE_KEY
        path.write_bytes(data)
        s.driver.find_element("css selector", "#drovik-load").send_keys(str(path))
        # The page clears the input once it has read the file.
        wait_for("the file to be read",
                 lambda: s.js("return document.getElementById('drovik-load').value === '';"))


class WholeSessionTest(unittest.TestCase):
    def test_a_session_from_title_to_the_end(self):
        with WebSession() as s:
            # The title block, under the four buttons, all of them enabled; no replay yet.
            self.assertEqual(s.menu(), [(caption, True) for caption in MENU])
            self.assertFalse(s.enabled("#drovik-replay"))
            wait_for("the title block", lambda: s.lit_pixels() > 50)
            s.screenshot("web-title")
            # Served under the strict policy, which the page keeps.
            self.assertEqual(s.js("return fetch('/').then(r => r.headers.get("
                                  "'content-security-policy'));"), web_server.CSP)
            self.assertEqual(s.accessible("image")[0][0], "Drovik: the title. Press Start to play.")
            self.assertFalse(s.js(LEAVE), "the title asks before the page is left")

            # Start takes the pointer lock within its click and disables itself.
            # A browser that tells the page it has no pointer (headless Chromium does) is told
            # that the game needs one, until a press shows that it has one after all.
            self.assertEqual(s.shown("drovik-nopointer"),
                             s.js("return matchMedia('(any-pointer: none)').matches;"))
            s.click_menu("Start")
            wait_for("the pointer lock", s.locked)
            self.assertFalse(s.shown("drovik-nopointer"))
            self.assertEqual(s.menu()[0], ("Start", False))
            self.assertEqual([enabled for _, enabled in s.menu()[1:]], [True, True, True])
            # The mark stands on the lane from the start (its row, 40 pixels over the window's
            # outer bottom), not in a corner.
            wait_for("the mark on the lane", lambda: any(
                p != (0, 0, 0) for row in s.field_pixels()[LANE_ROW:LANE_ROW + 6] for p in row))
            s.screenshot("web-run")
            self.assertEqual(s.accessible("image")[0][0], "Drovik: playing.")
            self.assertTrue(s.js(LEAVE), "leaving mid-run does not ask")

            # A lost lock holds the run: nothing moves until a click on the playfield, where the
            # pointer shows.
            cursor = "return getComputedStyle(document.getElementById('drovik-field')).cursor;"
            self.assertEqual(s.js(cursor), "none")
            s.js("document.exitPointerLock();")
            wait_for("the held run", lambda: s.shown("drovik-held"))
            self.assertNotEqual(s.js(cursor), "none")
            self.assertEqual(s.accessible("image")[0][0], "Drovik: the run waits.")
            time.sleep(0.2)  # the last frame before the hold may still be on its way
            s.screenshot("web-held")
            held = s.field_pixels()
            time.sleep(0.5)
            self.assertEqual(s.field_pixels(), held, "the playfield moved while the run was held")
            s.click("#drovik-field")
            wait_for("the lock again", s.locked)
            wait_for("the run to go on", lambda: not s.shown("drovik-held"))

            # The run ends; the name box takes a name in any script.
            s.play_until_over()
            self.assertEqual(s.open_dialog(), "drovik-input")
            self.assertFalse(s.locked())
            self.assertEqual(s.menu()[0], ("Start", True))
            s.screenshot("web-result")
            # The box is named by its title.
            self.assertEqual([name for name, _ in s.accessible("dialog")], ["You did it!"])
            field = s.driver.find_element("css selector", "#drovik-input input")
            field.send_keys(NAME)
            field.send_keys("\n")
            wait_for("the name box to close", lambda: s.open_dialog() is None)

            # The stored bytes, one character per byte, are a score file the desktop tool reads.
            stored = wait_for("the saved scores", s.stored_bytes)
            self.assertTrue(all(0 <= b < 256 for b in stored))
            table = read_with_tool(stored)
            self.assertEqual(table[0]["name"], NAME)
            self.assertGreater(table[0]["score"], 0)
            # The result in words, as the screen shows it, and a line to copy.
            copied = f"Score {table[0]['score']}, password "
            wait_for("the result in words", lambda: s.shown("drovik-result"))
            label = s.accessible("image")[0][0]
            self.assertTrue(label.startswith(f"Drovik: Score {table[0]['score']}, rank 1, "
                                             "password "), label)
            line = s.driver.find_element("id", "drovik-result-text").text
            self.assertTrue(line.startswith(copied), line)
            self.assertIn(line.split("password ")[1], label)
            s.driver.execute_cdp_cmd("Browser.grantPermissions", {
                "origin": s.url.rstrip("/"),
                "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
            s.click("#drovik-copy")
            self.assertEqual(s.driver.execute_async_script(
                "navigator.clipboard.readText().then(arguments[0], e => arguments[0](String(e)));"),
                line)

            # The run's replay is kept beside them, and the desktop's tool proves the one the page
            # offers to download.
            downloads = tempfile.mkdtemp(prefix="drovik-downloads-")
            s.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                     {"behavior": "allow", "downloadPath": downloads})
            wait_for("the replay", lambda: s.enabled("#drovik-replay"))
            # Not served by a ranking: nothing to submit the run to.
            self.assertFalse(s.shown("drovik-board"))
            # Beside it, the list that names the table's replays.
            self.assertEqual(s.stored_keys("replays/"), [REPLAY_KEY, "replays/table-replays"])
            s.click("#drovik-replay")
            replay = pathlib.Path(downloads, REPLAY_KEY.split("/")[1])
            wait_for("the replay's download", lambda: replay.is_file() and replay.stat().st_size > 0)
            self.assertEqual(list(replay.read_bytes()), s.stored_bytes(REPLAY_KEY))
            proof = subprocess.run([SCORES, "replay", str(replay), "--json"], capture_output=True,
                                   text=True, timeout=60)
            self.assertEqual(proof.returncode, 0, proof.stdout + proof.stderr)
            result = json.loads(proof.stdout)
            self.assertEqual((result["name"], result["replayed"]["score"]),
                             (NAME, table[0]["score"]))

            # The score file moves out of the page and back in, under the desktop's checks.
            s.click("#drovik-download")
            saved = pathlib.Path(downloads, SCORE_KEY)
            wait_for("the download", lambda: saved.is_file() and saved.stat().st_size > 0)
            self.assertEqual(list(saved.read_bytes()), stored)
            s.js("localStorage.removeItem(arguments[0]);", SCORE_KEY)
            choose(s, b"not a score file\r\n")
            wait_for("the damage message", lambda: s.open_dialog() == "drovik-message")
            self.assertEqual(s.dialog_text(), DAMAGED)
            s.click("#drovik-message button")
            wait_for("the box to close", lambda: s.open_dialog() is None)
            self.assertIsNone(s.stored_bytes(), "a damaged file was stored")
            choose(s, saved.read_bytes())
            wait_for("the loaded file", lambda: s.stored_bytes() == stored)
            shutil.rmtree(downloads)

            # The table survives a reload and shows in Score.
            s.load()
            s.click_menu("Score")
            wait_for("the score list", lambda: s.open_dialog() == "drovik-message")
            self.assertIn(NAME, s.dialog_text())
            self.assertIn(str(table[0]["score"]), s.dialog_text())
            self.assertEqual([name for name, _ in s.accessible("dialog")], ["Score list"])
            s.click("#drovik-message button")
            wait_for("the list to close", lambda: s.open_dialog() is None)
            # The focus goes back to the button that opened the box.
            wait_for("the focus on Score",
                     lambda: s.js("return document.activeElement.textContent;") == "Score")

            # Escape ends the program; the game over it runs first asks a name for the bonus,
            # and the same key press must not cancel that box. The storage is full by then: the
            # replay gives way to the scores.
            s.js(FILL_STORAGE)
            s.key("Escape", "Escape", 27)
            wait_for("the name box after Escape", lambda: s.open_dialog() == "drovik-input")
            time.sleep(0.3)
            self.assertEqual(s.open_dialog(), "drovik-input", "the key press cancelled the box")
            s.click("#drovik-input button[value=ok]")
            wait_for("the end of the program", lambda: s.shown("drovik-ended"))
            self.assertEqual([enabled for _, enabled in s.menu()], [False] * 4)
            self.assertEqual([row["score"] for row in read_with_tool(s.stored_bytes())][:2],
                             [table[0]["score"], 2])
            # The replay gave way; the list of the table's replays, a few bytes, is left.
            self.assertEqual(s.stored_keys("replays/"), ["replays/table-replays"])
            # The end is said to screen readers as it shows, and the policy refused nothing.
            self.assertIn("assertive", [properties.get("live") for _, properties
                                        in s.accessible("generic") + s.accessible("paragraph")])
            self.assertEqual(s.violations(), [])
            s.click("#drovik-again")
            wait_for("a new start", lambda: not s.shown("drovik-ended") and s.menu()[0][1])


class ScalingTest(unittest.TestCase):
    """At any pixel ratio every playfield pixel is a whole square block of device pixels, from a
    whole device pixel on: no blended row or column at the canvas's edges."""

    def test_whole_device_pixels_from_a_whole_device_pixel_on(self):
        for ratio in (1, 1.25, 1.5, 1.75, 2, 2.5, 3):
            with self.subTest(ratio=ratio), \
                    WebSession([f"--force-device-scale-factor={ratio}"]) as s:
                wait_for("the title block", lambda: s.lit_pixels() > 0)
                left, top, width, height, dpr, rendering = s.js(
                    "const f = document.getElementById('drovik-field');"
                    "const r = f.getBoundingClientRect();"
                    "return [r.left, r.top, r.width, r.height, devicePixelRatio,"
                    "        getComputedStyle(f).imageRendering];")
                self.assertEqual(dpr, ratio)
                self.assertIn(rendering, ("pixelated", "crisp-edges"))  # no smoothing
                zoom = round(width * dpr / FIELD[0])
                self.assertGreaterEqual(zoom, 1)
                # The canvas's edges on whole device pixels, its size whole blocks, as near as the
                # layout's own unit (1/64 of a CSS pixel) places them; the screen shows below
                # whether the browser drew them there.
                for edge in (left, top, width, height):
                    self.assertLessEqual(abs(edge * dpr - round(edge * dpr)), dpr / 64, edge)
                self.assertEqual((round(width * dpr), round(height * dpr)),
                                 (FIELD[0] * zoom, FIELD[1] * zoom))
                # What the screen shows there, with a device pixel of the page around it.
                x, y = round(left * dpr) - 1, round(top * dpr) - 1
                rows = s.shown_pixels(x, y, FIELD[0] * zoom + 2, FIELD[1] * zoom + 2)
                # The screenshot is in device pixels (innerWidth is rounded to CSS pixels).
                self.assertLessEqual(
                    abs(s.screenshot_width - s.js("return innerWidth;") * dpr), dpr)
                inside = [row[4:-4] for row in rows[1:-1]]
                self.assertEqual(block_grid(inside, 4), (zoom, (0, 0)))
                colours = {tuple(row[i:i + 3]) for row in inside for i in range(0, len(row), 4)}
                self.assertLessEqual(colours, PALETTE)
                # The page's own colour all round: nothing of the field blended into it.
                page = {tuple(rows[0][i:i + 3]) for i in range(0, len(rows[0]), 4)}
                page |= {tuple(rows[-1][i:i + 3]) for i in range(0, len(rows[-1]), 4)}
                page |= {tuple(row[i:i + 3]) for row in rows for i in (0, len(row) - 4)}
                self.assertEqual(page, {PAGE}, f"the canvas's edges at {ratio}")
                print(f"\nratio {ratio}: blocks of {zoom}, canvas at device pixel "
                      f"({x + 1}, {y + 1})")


def names_in(data):
    """The names of the table's entries, best first, in a score file's bytes."""
    return [row["name"] for row in read_with_tool(data) if row["name"]]


# The two windows' names in each try of TwoWindowsTest.
def names_of(attempt):
    return f"A{attempt}", f"B{attempt}"


# Records when the page writes the score file (performance.timeOrigin + now, ms).
RECORD_SAVES = """
const write = Storage.prototype.setItem;
const scoreKey = arguments[0];
window.drovikSaves = [];
Storage.prototype.setItem = function(key, value) {
  if (key === scoreKey) window.drovikSaves.push(performance.timeOrigin + performance.now());
  return write.call(this, key, value);
};"""


class TwoWindowsTest(unittest.TestCase):
    """Two windows of the page saving at the same moment both keep their scores; a window that
    holds the save's lock and is closed lets the other's save go on."""

    TRIES = 20

    def start_over(self, s, windows):
        """Loads the page in every window, anew, and opens the name box of a game over there."""
        for window in windows:
            s.driver.switch_to.window(window)
            s.load()
            s.js(RECORD_SAVES, SCORE_KEY)
            s.key("Escape", "Escape", 27)
            wait_for("the name box", lambda: s.open_dialog() == "drovik-input")

    def test_saves_at_the_same_moment_keep_every_score(self):
        with WebSession() as s:
            first = s.driver.current_window_handle
            s.driver.switch_to.new_window("window")
            windows = [first, s.driver.current_window_handle]
            spreads = []
            caught_up = 0
            for attempt in range(self.TRIES):
                s.driver.switch_to.window(first)
                s.js("localStorage.removeItem(arguments[0]);", SCORE_KEY)
                self.start_over(s, windows)
                # Both boxes confirmed at one moment of the shared clock.
                moment = s.js("return performance.timeOrigin + performance.now() + 250;")
                for window, name in zip(windows, names_of(attempt)):
                    s.driver.switch_to.window(window)
                    s.js("const [name, moment] = arguments;"
                         "const box = document.getElementById('drovik-input');"
                         "box.querySelector('input').value = name;"
                         "setTimeout(() => box.querySelector('form').requestSubmit("
                         "    box.querySelector('button[value=ok]')),"
                         "  moment - performance.timeOrigin - performance.now());", name, moment)
                saves = []
                for window in windows:
                    s.driver.switch_to.window(window)
                    wait_for("the end of the program", lambda: s.shown("drovik-ended"))
                    # A window that had not yet heard of the other's save first catches up
                    # with it; its own save is its last write.
                    written = s.js("return window.drovikSaves;")
                    self.assertIn(len(written), (1, 2), written)
                    caught_up += len(written) - 1
                    saves.append(written[-1])
                spreads.append(abs(saves[0] - saves[1]))
                names = sorted(names_in(s.stored_bytes()))
                self.assertEqual(names, sorted(names_of(attempt)), f"try {attempt}")
            print(f"\n{self.TRIES} tries, both scores kept each time; the two saves "
                  f"{min(spreads):.1f} to {max(spreads):.1f} ms apart "
                  f"(median {sorted(spreads)[len(spreads) // 2]:.1f} ms); a window caught up "
                  f"with the other's save {caught_up} times")

    def test_a_window_closed_while_it_holds_the_lock(self):
        with WebSession() as s:
            s.js("localStorage.removeItem(arguments[0]);", SCORE_KEY)
            saving = s.driver.current_window_handle
            s.driver.switch_to.new_window("window")
            s.load()
            # The other window stops in the middle of a save of its own, under the lock.
            s.js("navigator.locks.request('drovik:' + arguments[0], () => new Promise(() => {}));",
                 SCORE_KEY)
            closing = s.driver.current_window_handle
            s.driver.switch_to.window(saving)
            s.key("Escape", "Escape", 27)
            wait_for("the name box", lambda: s.open_dialog() == "drovik-input")
            field = s.driver.find_element("css selector", "#drovik-input input")
            field.send_keys("Kept\n")
            time.sleep(0.5)
            self.assertIsNone(s.stored_bytes(), "the save did not wait for the lock")
            self.assertFalse(s.shown("drovik-ended"))
            s.driver.switch_to.window(closing)
            s.driver.close()
            s.driver.switch_to.window(saving)
            wait_for("the end of the program", lambda: s.shown("drovik-ended"))
            self.assertEqual(names_in(s.stored_bytes()), ["Kept"])

    def test_a_window_that_has_not_heard_of_a_save_takes_it_under_the_lock(self):
        # Chromium tells a window of another's change to localStorage some time after it is
        # made: this window is put back to before a save it made, as a second window that has
        # not heard of it yet would be, and its next save must still keep that save's score.
        def save(s, name):
            s.load()
            s.key("Escape", "Escape", 27)
            wait_for("the name box", lambda: s.open_dialog() == "drovik-input")
            s.driver.find_element("css selector", "#drovik-input input").send_keys(name + "\n")
            wait_for("the end of the program", lambda: s.shown("drovik-ended"))

        with WebSession() as s:
            s.js("localStorage.removeItem(arguments[0]);", SCORE_KEY)
            save(s, "Earlier")
            count = s.js("return localStorage.getItem('#saves:' + arguments[0]);", SCORE_KEY)
            self.assertIsNotNone(count, "a save under the lock is not counted")
            s.js("localStorage.removeItem(arguments[0]);"
                 "localStorage.setItem('#saves:' + arguments[0], String(arguments[1] - 1));",
                 SCORE_KEY, int(count))
            save(s, "Later")
            self.assertEqual(sorted(names_in(s.stored_bytes())), ["Earlier", "Later"])

    def test_an_idle_window_shows_what_another_saved_as_drovik_scores_does(self):
        with WebSession() as s:
            idle = s.driver.current_window_handle
            s.driver.switch_to.new_window("window")
            s.load()
            s.key("Escape", "Escape", 27)
            wait_for("the name box", lambda: s.open_dialog() == "drovik-input")
            # A name with a right-to-left override, which would turn the rest of its line round.
            s.js("const box = document.getElementById('drovik-input');"
                 "box.querySelector('input').value = arguments[0];"
                 "box.querySelector('form').requestSubmit(box.querySelector('button'));",
                 "Else\u202ewhere")
            wait_for("the end of the program", lambda: s.shown("drovik-ended"))
            self.assertEqual(names_in(s.stored_bytes()), ["Else\u202ewhere"])
            s.driver.switch_to.window(idle)
            s.click_menu("Score")
            wait_for("the score list", lambda: s.open_dialog() == "drovik-message")
            # Shown as drovik-scores prints it.
            self.assertIn("Else\ufffdwhere", s.dialog_text())
            self.assertNotIn("\u202e", s.dialog_text())


PHONE = (390, 844)


def touch(s, kind, x, y):
    points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
    s.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})


def tap(s, selector):
    x, y = s.centre_of(selector)
    touch(s, "touchStart", x, y)
    touch(s, "touchEnd", x, y)


def within_screen(s, selector):
    """Whether the element's box lies inside the viewport."""
    return s.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                "return r.width > 0 && r.left >= 0 && r.top >= 0 &&"
                "       r.right <= innerWidth && r.bottom <= innerHeight;", selector)


class PhoneTest(unittest.TestCase):
    """A phone-sized screen with touch: the field fits the width and a run is played by a finger
    dragged on it."""

    def test_a_run_played_by_touch_on_a_phone(self):
        with WebSession(wait=False) as s:
            s.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": PHONE[0], "height": PHONE[1], "deviceScaleFactor": 3, "mobile": True})
            s.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                     {"enabled": True, "maxTouchPoints": 5})
            s.load()
            wait_for("the title block", lambda: s.lit_pixels() > 50)
            # Nothing wider than the screen: the field, the buttons, the page itself.
            self.assertLessEqual(s.js("return document.documentElement.scrollWidth;"), PHONE[0])
            self.assertTrue(within_screen(s, "#drovik-field"))
            self.assertFalse(s.shown("drovik-nopointer"), "a touch screen is no pointer?")
            for button in ("#drovik-menu button:nth-child(4)", "#drovik-download"):
                self.assertLessEqual(s.js(
                    "return document.querySelector(arguments[0]).getBoundingClientRect().right;",
                    button), PHONE[0])
            # Nearest neighbour: whole blocks of device pixels when one fits, as here.
            width = s.js("return document.getElementById('drovik-field')"
                         ".getBoundingClientRect().width;")
            self.assertAlmostEqual(width * 3 / FIELD[0], round(width * 3 / FIELD[0]), delta=0.01)

            tap(s, "#drovik-menu button:nth-child(1)")
            wait_for("the run", lambda: s.menu()[0] == ("Start", False))
            wait_for("the run to hold the finger", lambda: not s.shown("drovik-held"))
            x0, y0 = s.centre_of("#drovik-field")
            before = s.field_pixels()[LANE_ROW:LANE_ROW + 6]
            # A drag moves the mark; lifting the finger leaves the run going.
            touch(s, "touchStart", x0, y0)
            for step in range(1, 11):
                touch(s, "touchMove", x0 + step * 6, y0)
                time.sleep(0.02)
            touch(s, "touchEnd", x0 + 60, y0)
            wait_for("the mark to move", lambda: s.field_pixels()[LANE_ROW:LANE_ROW + 6] != before)
            time.sleep(0.3)
            self.assertFalse(s.shown("drovik-held"), "lifting the finger held the run")
            self.assertIsNone(s.open_dialog())
            s.screenshot("web-phone-run")
            # Back and forth along the lane until the run ends.
            deadline = time.monotonic() + 120
            step = 0
            touch(s, "touchStart", x0, y0)
            while not s.open_dialog():
                self.assertLess(time.monotonic(), deadline, "the run did not end")
                step += 1
                touch(s, "touchMove", x0 + (step % 20) * 6 - 60, y0)
                time.sleep(0.02)
            touch(s, "touchEnd", x0, y0)
            self.assertEqual(s.open_dialog(), "drovik-input")
            for part in ("#drovik-input", "#drovik-input input", "#drovik-input button[value=ok]"):
                self.assertTrue(within_screen(s, part), part)
            s.screenshot("web-phone-result")
            s.driver.find_element("css selector", "#drovik-input input").send_keys("Thumb\n")
            wait_for("the name box to close", lambda: s.open_dialog() is None)
            tap(s, "#drovik-menu button:nth-child(2)")
            wait_for("the score list", lambda: s.open_dialog() == "drovik-message")
            self.assertIn("Thumb", s.dialog_text())
            for part in ("#drovik-message", "#drovik-message button"):
                self.assertTrue(within_screen(s, part), part)
            text = "document.querySelector('#drovik-message .drovik-text')"
            self.assertLessEqual(s.js(f"return {text}.scrollWidth;"),
                                 s.js(f"return {text}.clientWidth;"), "the score list is cut off")
            s.screenshot("web-phone-scores")
            tap(s, "#drovik-message button")
            wait_for("the list to close", lambda: s.open_dialog() is None)

            # At one device pixel a CSS pixel no whole factor fits: the field takes the width,
            # nearest neighbour.
            s.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": PHONE[0], "height": PHONE[1], "deviceScaleFactor": 1, "mobile": True})
            s.load()
            width, room, rendering = s.js(
                "const f = document.getElementById('drovik-field');"
                "return [f.getBoundingClientRect().width,"
                "        document.getElementById('drovik-room').clientWidth - 16,"
                "        getComputedStyle(f).imageRendering];")
            self.assertLess(width, FIELD[0])
            self.assertAlmostEqual(width, room, delta=1)
            self.assertEqual(rendering, "pixelated")
            self.assertLessEqual(s.js("return document.documentElement.scrollWidth;"), PHONE[0])


class StartFailureTest(unittest.TestCase):
    """A page that cannot start says why in one line, instead of "Loading…" for ever."""

    CASES = [
        # (what goes wrong, paths the server refuses, a script run before the page's, the line)
        ("the wasm is missing", r"\.wasm$", None, "Drovik could not load its game code"),
        ("the wasm does not compile", None,
         "WebAssembly.instantiateStreaming = WebAssembly.instantiate ="
         "  () => WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 9, 9, 9, 9]));",
         "Drovik could not load its game code"),
        ("the game's script is missing", r"drovik-web\.[0-9a-f]+\.js$", None,
         "Drovik could not load its script"),
        ("no WebAssembly", None, "delete window.WebAssembly;",
         "Drovik cannot start: this browser does not run WebAssembly."),
        ("storage refused", None,
         "Object.defineProperty(window, 'localStorage', {get() {"
         "  throw new DOMException('denied', 'SecurityError'); }});",
         "the browser refuses this page the storage that keeps the scores (SecurityError)"),
    ]

    def test_each_failure_says_what_is_wrong(self):
        with WebSession(wait=False) as s:
            # What a browser or the page's service worker kept of an earlier load must not hide a
            # refused file.
            s.driver.execute_cdp_cmd("Network.enable", {})
            s.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
            s.driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
            for what, refused, script, line in self.CASES:
                with self.subTest(what):
                    s.refuse(refused)
                    added = script and s.driver.execute_cdp_cmd(
                        "Page.addScriptToEvaluateOnNewDocument", {"source": script})
                    s.driver.get(s.url)
                    wait_for("the failure", lambda: s.js(
                        "return document.body.classList.contains('drovik-failed');"))
                    shown = s.driver.find_element("id", "drovik-loading").text
                    print(f"\n{what}: {shown}")
                    self.assertIn(line, shown)
                    self.assertNotIn("Loading", shown)
                    # Nothing offers what only a started game can do.
                    self.assertFalse(s.driver.find_element("id", "drovik-files").is_displayed())
                    if added:
                        s.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                                 {"identifier": added["identifier"]})
            s.refuse(None)
            s.screenshot("web-storage-refused")
            # Scripts turned off: <noscript> says so, and nothing says "Loading…".
            s.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
            s.driver.get(s.url)
            text = s.driver.find_element("tag name", "body").text
            self.assertIn("Drovik needs JavaScript, which is turned off for this page.", text)
            self.assertNotIn("Loading", text)


class ReplayButtonTest(unittest.TestCase):
    """The replay button offers the last run's replay or none: when the storage has room for the
    scores but not for the new replay, an older run's is not offered in its place."""

    def play(self, s, name):
        s.click_menu("Start")
        wait_for("the pointer lock", s.locked)
        s.play_until_over()
        s.driver.find_element("css selector", "#drovik-input input").send_keys(name + "\n")

    def test_a_replay_that_could_not_be_kept_is_not_offered(self):
        with WebSession() as s:
            self.play(s, "First")
            wait_for("the first replay", lambda: s.enabled("#drovik-replay"))
            # Room for the score file and the list of replays (a hundred bytes each), not for a
            # replay (thousands).
            s.js("localStorage.setItem('room', 'x'.repeat(600));" + FILL_STORAGE +
                 "localStorage.removeItem('room');")
            self.play(s, "Second")
            wait_for("the message", lambda: s.open_dialog() == "drovik-message")
            self.assertIn("could not keep the replay", s.dialog_text())
            s.click("#drovik-message button")
            wait_for("the box to close", lambda: s.open_dialog() is None)
            self.assertEqual(sorted(names_in(s.stored_bytes())), ["First", "Second"])
            self.assertIn(REPLAY_KEY, s.stored_keys("replays/"))  # the first run's, still there
            self.assertFalse(s.enabled("#drovik-replay"))
            self.assertTrue(s.shown("drovik-replay-why"))
            why = s.driver.find_element("id", "drovik-replay-why").text
            self.assertIn("could not be kept", why)
            s.screenshot("web-replay-not-kept")


# Whether the page is controlled by its service worker with every file kept.
KEPT = """
const done = arguments[arguments.length - 1];
if (!navigator.serviceWorker.controller) { done(null); return; }
caches.keys().then(names => done(names));"""


class OfflineTest(unittest.TestCase):
    """After one visit the page starts, and starts again, without a network; a new build replaces
    the kept files on the next visit."""

    def offline(self, s, off):
        s.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": off, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    def kept(self, s):
        return s.driver.execute_async_script(KEPT)

    def test_offline_after_one_visit_and_across_a_rebuild(self):
        with WebSession() as s:
            s.driver.execute_cdp_cmd("Network.enable", {})
            first = wait_for("the files kept", lambda: self.kept(s))
            self.assertEqual(len(first), 1)
            # Offline, and the server gone too: the page and "Start again" still start the game.
            self.offline(s, True)
            s.stop_serving()
            s.load()
            s.screenshot("web-offline-start")
            s.key("Escape", "Escape", 27)
            wait_for("the name box", lambda: s.open_dialog() == "drovik-input")
            s.click("#drovik-input button[value=ok]")
            wait_for("the end of the program", lambda: s.shown("drovik-ended"))
            s.click("#drovik-again")
            wait_for("a new start", lambda: not s.shown("drovik-ended") and s.menu()[0][1])
            self.assertEqual(s.violations(), [])

            # A new build (the same game, another page style) served: one visit online takes it.
            with tempfile.TemporaryDirectory() as folder:
                sources = pathlib.Path(folder, "sources")
                shutil.copytree(ROOT / "src/platform/web/site", sources)
                with open(sources / "page.css", "a") as css:
                    css.write("/* another build */\n")
                built = ROOT / "build-web" / "src" / "app"
                subprocess.run(["cmake", f"-DJS={built / 'drovik-web.js'}",
                                f"-DWASM={built / 'drovik-web.wasm'}", f"-DSOURCES={sources}",
                                f"-DSITE={folder}/site", "-P", str(sources / "make_site.cmake")],
                               check=True, capture_output=True)
                new_css = next(pathlib.Path(folder, "site").glob("page.*.css")).name
                s.serve(pathlib.Path(folder, "site"))
                self.offline(s, False)
                s.load()
                self.assertIn(new_css, s.js("return document.querySelector("
                                            "'link[rel=stylesheet]').href;"))
                # The new build's cache in place of the old one.
                wait_for("the new build's files alone kept",
                         lambda: (kept := self.kept(s)) and len(kept) == 1 and kept != first)
                self.offline(s, True)
                s.stop_serving()
                s.load()
                self.assertIn(new_css, s.js("return document.querySelector("
                                            "'link[rel=stylesheet]').href;"))

class BoardSession(WebSession):
    """The page as a ranking serves it: under /play/, beside an /api/runs that gives the
    answers `answers` in turn and keeps what it received."""

    def __init__(self, answers):
        super().__init__(wait=False)
        self.answers = list(answers)
        self.received = []

    def serve(self, site):
        port = self.server.server_address[1] if self.server else 0
        self.stop_serving()
        session = self

        class Handler(web_server.SiteHandler):
            def do_GET(self, head=False):
                if not self.path.startswith("/play/"):
                    self.send_error(404)
                    return
                self.path = self.path[len("/play"):]
                super().do_GET(head)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                session.received.append((self.path, self.headers.get("Content-Type"), body))
                status, answer = session.answers.pop(0)
                data = json.dumps(answer).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        Handler.site = pathlib.Path(site)
        self.server = web_server.http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def load(self):
        self.driver.get(self.url + "play/")
        wait_for("the game to load",
                 lambda: self.js("return document.body.classList.contains('drovik-ready')"))


class BoardButtonTest(unittest.TestCase):
    def test_a_run_is_submitted_to_the_ranking_that_serves_the_page(self):
        answers = [(422, {"error": "the name in the file is not the one the run was given."}),
                   (201, {"id": 7, "score": 0, "rank": 1})]
        with BoardSession(answers) as s:
            s.load()
            # Before a run there is nothing to submit.
            self.assertFalse(s.shown("drovik-board"))
            s.click_menu("Start")
            wait_for("the pointer lock", s.locked)
            s.play_until_over()
            field = s.driver.find_element("css selector", "#drovik-input input")
            field.send_keys("Board")
            field.send_keys("\n")
            wait_for("the submit button", lambda: s.shown("drovik-board") and
                     s.enabled("#drovik-submit"))
            s.click("#drovik-submit")
            said = lambda: s.driver.find_element("id", "drovik-submitted").text
            wait_for("the refusal", lambda: said().startswith("The ranking refused"))
            self.assertEqual(said(), "The ranking refused this run: the name in the file is not "
                                     "the one the run was given.")
            path, kind, body = s.received[0]
            self.assertEqual((path, kind), ("/api/runs", "application/octet-stream"))
            self.assertEqual(list(body), s.stored_bytes(REPLAY_KEY))
            # A refused run is not sent again; the answer is read out as it comes.
            self.assertFalse(s.enabled("#drovik-submit"))
            self.assertEqual([p.get("live") for _, p in s.accessible("status")], ["polite"])

            # The next run's replay goes too, and its place on the ranking is said.
            s.click_menu("Start")
            wait_for("the pointer lock", s.locked)
            s.play_until_over()
            if s.open_dialog() == "drovik-input":
                s.click("#drovik-input button[value=cancel]")
            else:
                s.click("#drovik-message button")
            wait_for("the answer to go", lambda: said() == "")
            wait_for("the submit button", lambda: s.enabled("#drovik-submit"))
            s.click("#drovik-submit")
            wait_for("the place", lambda: said() ==
                     "The ranking proved this run and stored it: rank 1, score 0.")
            self.assertNotEqual(s.received[1][2], s.received[0][2])
            self.assertEqual(s.violations(), [])


class RankingServerSession(BoardSession):
    """The page as drovik-board serves it: the built site under its /play/, beside its own
    ranking, on 127.0.0.1 with an SQLite database in `folder`."""

    def __init__(self, folder):
        super().__init__(answers=())
        self.folder = folder
        self.board = None
        self.board_url = None

    def serve(self, site):
        self.stop_serving()
        log_path = os.path.join(self.folder, "board.log")
        self.log = open(log_path, "ab")
        self.board = subprocess.Popen(
            [BOARD, "--listen", "127.0.0.1:0", "--provers", "1", "--play-dir", str(site),
             "--db", "sqlite:" + os.path.join(self.folder, "board.sqlite3")],
            stdout=subprocess.DEVNULL, stderr=self.log)

        def started():
            if self.board.poll() is not None:
                raise AssertionError("drovik-board ended:\n" + pathlib.Path(log_path).read_text())
            found = re.search(r"the ranking is on (http://127\.0\.0\.1:\d+/)",
                              pathlib.Path(log_path).read_text(errors="replace"))
            return found and found.group(1)

        self.board_url = wait_for("drovik-board to listen", started, timeout=60)

    def site_url(self):
        return self.board_url

    def stop_serving(self):
        if self.board:
            if self.board.poll() is None:
                self.board.send_signal(signal.SIGTERM)
                self.board.wait(timeout=60)
            self.log.close()
            self.board = None

    def get(self, path):
        with urllib.request.urlopen(self.board_url + path.lstrip("/"), timeout=60) as answer:
            return answer.read()


class RankingServerTest(unittest.TestCase):
    """A run played at drovik-board's /play/, under the policy the server sends with it, is sent
    with the page's button, proven by the server and shown on its ranking page with the score the
    page showed."""

    def test_a_run_played_at_play_is_proven_and_ranked(self):
        if not os.path.isfile(BOARD):
            self.skipTest(f"no drovik-board at {BOARD}: build it (scripts/test does, in "
                          "build-test/) or set DROVIK_BOARD_BINARY")
        with tempfile.TemporaryDirectory(prefix="drovik-board-web-") as folder, \
                RankingServerSession(folder) as s:
            s.load()
            self.assertEqual(s.js("return fetch('').then(r => r.headers.get("
                                  "'content-security-policy'));"), web_server.CSP)
            # Served as a manifest, so that the page installs from the ranking's /play/ too.
            self.assertEqual(s.js("return fetch(document.querySelector('link[rel=manifest]').href)"
                                  ".then(r => r.headers.get('content-type'));"),
                             "application/manifest+json")
            s.click_menu("Start")
            wait_for("the pointer lock", s.locked)
            s.play_until_over()
            field = s.driver.find_element("css selector", "#drovik-input input")
            field.send_keys(NAME)
            field.send_keys("\n")
            wait_for("the result in words", lambda: s.shown("drovik-result"))
            shown = re.fullmatch(r"Score (\d+), password (\S+)",
                                 s.driver.find_element("id", "drovik-result-text").text)
            self.assertTrue(shown, s.driver.find_element("id", "drovik-result-text").text)
            score, password = int(shown.group(1)), shown.group(2)

            wait_for("the submit button", lambda: s.shown("drovik-board") and
                     s.enabled("#drovik-submit"))
            s.click("#drovik-submit")
            said = lambda: s.driver.find_element("id", "drovik-submitted").text
            wait_for("the ranking's answer", lambda: not said().startswith("Sending"), timeout=60)
            self.assertEqual(said(), f"The ranking proved this run and stored it: rank 1, "
                                     f"score {score}.")
            self.assertFalse(s.enabled("#drovik-submit"))
            self.assertEqual(s.violations(), [])

            # The server stored what its own play of the replay gave, and the page's bytes.
            ranking = json.loads(s.get("/api/runs"))
            self.assertEqual(ranking["total"], 1)
            entry = ranking["runs"][0]
            self.assertEqual((entry["rank"], entry["score"], entry["name"], entry["code"].strip()),
                             (1, score, NAME, password))
            self.assertEqual(list(s.get(entry["replay"])), s.stored_bytes(REPLAY_KEY))

            # The ranking page lists it, at a desktop's width and a phone's.
            s.driver.get(s.board_url)
            row = s.driver.find_element("css selector", "tbody tr")
            self.assertEqual([cell.text for cell in row.find_elements("tag name", "td")][:3],
                             ["1", str(score), NAME])
            self.assertEqual(s.driver.find_element("css selector", "a[href='/play/']").text,
                             "Play Drovik in your browser")
            for name, width, height in (("desktop", 1280, 800), ("phone", 390, 844)):
                s.driver.set_window_size(width, height)
                # Nothing wider than the window: the table fits without a sideways scroll.
                self.assertLessEqual(s.js("return document.documentElement.scrollWidth;"),
                                     s.js("return innerWidth;"), name)
                s.screenshot(f"board-ranking-{name}")
            self.assertEqual(s.violations(), [])
