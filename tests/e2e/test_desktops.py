"""The built game on the desktops most players have, headless: GNOME's mutter and KDE's KWin,
each through Xwayland (as the game starts by default on a Wayland session) and on Qt's Wayland
plugin. One table of desktops by plugins; each case is checked as a player would see it, through
the compositor's own input injection and screenshots: the window placed, the pointer held on the
lane's row and hidden through pushes past every edge, a run played to its end, and every way out
giving the pointer back, shown."""

import os
import shutil
import signal
import time
import unittest

from harness import FIELD, PALETTE, SCREEN, wait_for
from wayland_harness import DITHER, KWin, Mutter, field_rect

# Pushes far past every edge and corner of the screen, and the lane's end the mark stands at
# after each: its left end, its right end, or where it was.
PUSHES = [((-3000, 0), "left"), ((3000, 0), "right"), ((0, -3000), None), ((0, 3000), None),
          ((-3000, -3000), "left"), ((3000, -3000), "right"), ((3000, 3000), "right"),
          ((-3000, 3000), "left")]
DESKTOPS = [  # name, the session, the tool it needs
    ("mutter", Mutter, "mutter"),
    ("kwin", KWin, "kwin_wayland"),
]
PLUGINS = [  # name, what the player set, the window's shell then
    ("default", {}, "xwayland"),
    ("wayland-plugin", {"QT_QPA_PLATFORM": "wayland"}, "xdg_shell"),
]
SHADOW = 16  # how far a window's shadow may reach past its frame
RAISED = "raised over the game"  # the X window raised above a held run, and its text
# Runs tried for the raise and the click again; a disc ends some before the checks are through.
RAISE_ATTEMPTS = 8
STEP = 3  # screenshots are looked through every STEP-th pixel for a cursor


def lane(window):
    """The lane's columns and row on the screen, worked out as the game does from the outer
    frame it knows of (its top plus 300, less 40): from 2 pixels in from the playfield's left to
    its last column but one."""
    left, _, _, _ = window["rect"]
    return left + 2, left + FIELD[0] - 1, window["outer_top"] + FIELD[1] - 40


def start_caption_dark(shot, window):
    """Whether the menu bar's first item, Start, is drawn enabled (dark letters)."""
    left, top, _, _ = window["rect"]
    return any(sum(shot.pixel(x, y)) < 300 for y in range(top, top + 15)
               for x in range(left, left + 40))


def mark_near(shot, window, row, column):
    """Whether the field shows a mark by this column: a disc of radius 2 whose top stands on the
    row below the pointer's. Only the field's own pixels are looked at."""
    left, _, _, _ = window["rect"]
    return any(shot.pixel(x, row + 1) != (0, 0, 0)
               for x in range(max(column - 3, left), min(column + 4, left + FIELD[0])))


def inside(point, rect):
    x, y = point
    left, top, width, height = rect
    return left <= x < left + width and top <= y < top + height


class RunEnded(Exception):
    """A disc ended the run before the checks were through."""


def tool_missing(tool):
    return shutil.which(tool) is None


@unittest.skipUnless(os.geteuid() == 0, "the compositor's namespaces and its user need root")
class DesktopTest(unittest.TestCase):
    def each_case(self, check):
        for desktop, session, tool in DESKTOPS:
            for plugin, env, shell in PLUGINS:
                with self.subTest(desktop=desktop, plugin=plugin):
                    if tool_missing(tool):
                        self.skipTest(f"{tool} is not installed (./scripts/setup installs it)")
                    with session(f"{desktop}-{plugin}") as c:
                        try:
                            check(c, env, shell)
                        except BaseException:
                            c.screenshot("failure")
                            print(c.game_output())
                            raise

    def test_a_run_holds_the_pointer_on_the_lane_and_every_way_out_gives_it_back(self):
        self.each_case(self.play)

    # --- one case ---

    def play(self, c, env, shell):
        # A run held at an end of the lane is soon hit; on a busy machine it may be before the
        # pushes are through. That run is played again rather than counted.
        for attempt in range(3):
            game, window = c.start_game(env)
            self.assertEqual(window["shell"], shell)
            self.check_placed(c, window, shell)
            try:
                self.held_run(c, game, window, shell)
                break
            except RunEnded:
                game.kill()
                game.wait()
                if attempt == 2:
                    raise
        # The run ends, the name is asked for and the game goes on; Escape then ends it.
        wait_for("the end of the run", c.dialog_shown, timeout=60)
        c.screenshot("name-dialog")
        c.type_text("Tester", then_key="Return")
        wait_for("the name dialog to close", lambda: not c.dialog_shown())
        self.assertIsNone(game.poll(), "the game goes on after a run")
        wait_for("the game's window to have the keyboard", c.game_focused)
        c.key("Escape")
        wait_for("the name dialog", c.dialog_shown)
        c.type_text("Tester", then_key="Return")
        self.check_given_back(c, game, 0)
        print(f"\n{c.name}: the game printed:\n{c.game_output()}", end="")

        with self.subTest(way="minimised and restored"):
            self.minimised_and_restored(c, env, shell)
        with self.subTest(way="another window raised, the game clicked again"):
            self.raised_over_and_clicked_again(c, env, shell)

        # Every other way out of a held run.
        ways = [("SIGTERM", lambda game: game.send_signal(signal.SIGTERM), -signal.SIGTERM),
                ("Exit", lambda game: c.pointer.keys("F10", "Right", "Right", "Return"), 0),
                ("closed", lambda game: c.pointer.chord("Alt_L", "F4"), 0)]
        for name, leave, status in ways:
            with self.subTest(way_out=name):
                # A disc may end the run before the way out arrives: the game then asks for a
                # name and rightly goes on. That run was never left, so it is played again.
                for attempt in range(3):
                    game, window = c.start_game(env)
                    try:
                        self.held_run(c, game, window, shell, pushes=[])
                        leave(game)
                        wait_for("the game to end", lambda: game.poll() is not None or (
                            attempt < 2 and c.dialog_shown()))
                        if game.poll() is None:
                            continue
                        self.check_given_back(c, game, status)
                    except BaseException:
                        c.screenshot("failure-" + name)
                        raise
                    finally:
                        if game.poll() is None:
                            game.kill()
                            game.wait()
                    break

    def minimised_and_restored(self, c, env, shell):
        """A run goes on through the window minimised and restored; restored, the pointer is held
        again, hidden."""
        if not c.can_restore():
            self.skipTest(f"{c.name}: the compositor, headless, gives no way to restore a "
                          "minimised window")
        for attempt in range(3):
            game, window = c.start_game(env)
            try:
                self.held_run(c, game, window, shell, pushes=[])
                c.minimise()
                wait_for("the window minimised", lambda: not c.game_window(), timeout=5)
                c.restore()
                wait_for("the window restored", c.game_window, timeout=5)
                if c.dialog_shown():
                    continue  # a disc ended the run meanwhile: played again
                if shell == "xwayland":
                    # The X server dropped the grab with the window; the game takes it again.
                    wait_for("the pointer on the lane again",
                             lambda: c.x_pointer()[1] == lane(window)[2], timeout=5)
                try:
                    self.held_pushes(c, game, window, shell, PUSHES[:2] + PUSHES[-1:],
                                     "restored")
                except RunEnded:
                    continue
                game.send_signal(signal.SIGTERM)
                self.check_given_back(c, game, -signal.SIGTERM)
                return
            finally:
                if game.poll() is None:
                    game.kill()
                    game.wait()
        self.fail("every run ended before the window was restored")

    def raised_over_and_clicked_again(self, c, env, shell):
        """Another window raised above a held run takes the pointer: it is free and shown. A
        click on the game holds it on the lane again, hidden. A run lasts about three seconds
        and the raise comes as soon as it is held, so between the raise and the click again
        only the screenshot showing the cursor given back is taken; the last shot, with the run
        still on, shows that every earlier check saw a run. What the other window covers is
        measured once the game has ended."""
        began = time.monotonic()
        stopped_at = None
        for attempt in range(RAISE_ATTEMPTS):
            game, window = c.start_game(env)
            spawned = []
            try:
                try:
                    freed, held = self.raise_and_click_again(c, game, window, shell, spawned)
                except RunEnded as ended:
                    stopped_at = str(ended)
                    continue
                game.send_signal(signal.SIGTERM)
                self.check_given_back(c, game, -signal.SIGTERM)
                # Measured with the cursor over where the game stood, which is not looked at.
                left, top, width, height = window["frame"]
                c.pointer.move_to(left + width // 2, top + height // 2)
                covered = wait_for("the other window to stand still",
                                   lambda: self.other_window(c, window), timeout=5)
                c.keep(freed, "raised")
                c.keep(held, "clicked-again")
                self.check_no_cursor_outside(c, window, held, covered)
                print(f"\n{c.name}: another window raised, the game clicked again: "
                      f"{time.monotonic() - began:.1f} s, {attempt + 1} run(s)", end="")
                return
            finally:
                for process in (game, *spawned):
                    if process.poll() is None:
                        process.kill()
                        process.wait()
        self.fail(f"every run ended before the game was held again; the last stopped at: "
                  f"{stopped_at}")

    def raise_and_click_again(self, c, game, window, shell, spawned):
        """One held run through the raise and the click again; gives the screenshots of the
        cursor given back and of the hold taken again. A failed check, once the run is seen
        to have ended, is a RunEnded: a disc may end the run at any moment."""
        lane_left, lane_right, row = lane(window)
        _, field_top, _, _ = field_rect(window)
        try:
            self.held_run(c, game, window, shell, pushes=[])
            if shell == "xwayland":
                # The lane's right end, the field's last column, is hit least: a disc reaches 3
                # columns either side of its centre, a whole pixel rounded from a place along
                # the field's 450, and only 4.5 of those 450 reach the last column (7 reach one
                # in the middle).
                c.pointer.move_by(3000, 0)
            # An X client, over the frame's lower left corner, clear of the lane's right end
            # where the game is clicked again.
            left, top, width, height = window["frame"]
            spawned.append(c.spawn(["xmessage", "-title", RAISED, "-geometry",
                                    f"+{max(left - 100, 0)}+{top + height - 60}", RAISED]))
            wait_for("the other window to have the keyboard", lambda: c.focused(RAISED),
                     timeout=5)
            # Free and shown: taken over the other window and on to the screen's corner, where
            # the cursor is drawn. Taken again until the game has heard that it lost the
            # keyboard: till then the pointer is held on the lane. (KWin's Xwayland may go on
            # telling the X pointer on the lane after the grab is gone, the cursor drawn over
            # the other window: only a screenshot tells.)
            def given_back():
                x, y, w, h = c.x_window_rect(RAISED)
                c.pointer.move_to(x + w // 2, y + h // 2)
                try:
                    return self.check_cursor_free(c)
                except AssertionError:
                    return None

            freed = wait_for("the cursor given back", given_back, timeout=3)
            # A few columns in from the lane's right end: where Qt draws the window's frame
            # itself (mutter), the field's last columns hear nothing of the pointer.
            near_end = lane_right - 4
            c.pointer.move_to(near_end, field_top + FIELD[1] // 2)
            c.pointer.click()
            wait_for("the other window to lose the keyboard", lambda: not c.focused(RAISED),
                     timeout=5)
            if shell == "xwayland":
                def on_lane():
                    # The game takes the grab a moment after its window is active again.
                    c.pointer.move_by(3000, 0)
                    x, y = c.x_pointer()
                    return y == row and lane_left <= x <= lane_right

                wait_for("the pointer held on the lane again", on_lane, timeout=5)
            else:
                self.cross_lane(c, window, near_end)
            # Pushes ending at the lane's right end, where the last shot is taken.
            held = self.held_pushes(c, game, window, shell, [PUSHES[0], PUSHES[-1], PUSHES[1]],
                                    outside=False)
        except AssertionError as failed:
            shot = c.screenshot()
            if start_caption_dark(shot, window) or (shell == "xwayland" and c.dialog_shown()):
                raise RunEnded(failed) from None
            c.keep(shot, "failure-raised")
            raise
        return freed, held

    def other_window(self, c, window):
        """The rectangle around what differs from the bare desktop outside the game's frame and
        its shadow, once two screenshots agree on it (a window just mapped may still be
        growing); None before."""
        left, top, width, height = window["frame"]
        around = (left - SHADOW, top - SHADOW, width + 2 * SHADOW, height + 2 * SHADOW)
        boxes = []
        for _ in range(2):
            points = c.screenshot().differing_outside(around, c.background, DITHER, STEP)
            if not points:
                return None
            xs, ys = [x for x, _ in points], [y for _, y in points]
            boxes.append((max(min(xs) - STEP, 0), max(min(ys) - STEP, 0), max(xs) - min(xs) + 2 * STEP + 1,
                          max(ys) - min(ys) + 2 * STEP + 1))
        return boxes[0] if boxes[0] == boxes[1] else None

    def check_placed(self, c, window, shell):
        """Through Xwayland the game centres its window, as under X11. On the Wayland plugin the
        compositor places it; it stands whole on the screen."""
        left, top, width, height = window["frame"]
        self.assertTrue(0 <= left and left + width <= SCREEN[0] and 0 <= top and
                        top + height <= SCREEN[1], window)
        if shell == "xwayland":
            self.assertLessEqual(abs(2 * left + width - SCREEN[0]), 8, window)
            self.assertLessEqual(abs(2 * top + height - SCREEN[1]), 40, window)
        print(f"\n{c.name}: content {window['rect']}, frame {window['frame']}", end="")

    def held_run(self, c, game, window, shell, pushes=PUSHES):
        """Starts a run and pushes the pointer: it stays on the lane's row, hidden, and the
        mark follows it along the lane."""
        lane_left, lane_right, row = lane(window)
        # Before the run, the cursor is seen outside the window.
        frame_left, frame_top, _, _ = window["frame"]
        c.pointer.move_to(max(frame_left - 60, 5), max(frame_top - 40, 5))
        self.assertTrue(c.screenshot().differing_outside(window["frame"], c.background, DITHER,
                                                         STEP))
        left, top, _, _ = window["rect"]
        # A click on the field first: KWin may pass a window it has just mapped no click on its
        # menu bar until the window has had one.
        c.pointer.move_to(left + FIELD[0] // 2, top + FIELD[1] // 2)
        c.pointer.click()
        c.pointer.move_to(left + 15, top + 8)  # Start
        if shell == "xwayland":
            started = lambda: c.x_pointer()[1] == row
        else:
            started = lambda: not start_caption_dark(c.screenshot(), window)
        # KWin may let a click on a window it has just mapped go unheard; Start is clicked
        # again only while it is still enabled.
        for attempt in range(3):
            c.pointer.click()
            try:
                wait_for("the run", started, timeout=5 if attempt < 2 else 20)
                break
            except AssertionError:
                if attempt == 2 or not start_caption_dark(c.screenshot(), window):
                    raise
        if shell != "xwayland":
            self.cross_lane(c, window)
        self.held_pushes(c, game, window, shell, pushes, "pushed")

    def cross_lane(self, c, window, column=None):
        """Nothing can put a Wayland pointer anywhere: the hold begins where it enters the lane,
        so it goes down across it a pixel at a time (by the field's middle unless told), and
        rests on it a moment, as a player's hand would: mutter and KWin confine a pointer only
        where it stands when asked, and the game asks again once it sees it there."""
        column = window["rect"][0] + FIELD[0] // 2 if column is None else column
        c.pointer.move_to(column, lane(window)[2] - 4)
        for step in range(8):
            c.pointer.move_by(0, 1)
            if step == 3:
                time.sleep(0.2)

    def held_pushes(self, c, game, window, shell, pushes, label=None, outside=True):
        """Pushes the held pointer: through Xwayland it stays on the lane's row, inside the lane;
        on the Wayland plugin no client can ask where the pointer is, so the last screenshot
        shows the mark at the lane's end the last push went to, no cursor and the run still on.
        Gives that screenshot, kept under label; outside=False leaves the look outside the
        window to the caller (another window stands there)."""
        lane_left, lane_right, row = lane(window)
        for push, _ in pushes:
            c.pointer.move_by(*push)
            if shell == "xwayland":
                x, y = c.x_pointer()
                self.assertEqual(y, row, push)
                self.assertTrue(lane_left <= x <= lane_right, (push, x))
        if not pushes:
            return None
        end = pushes[-1][1]
        if shell != "xwayland" and end:
            # KWin keeps a confined pointer where it was when a move would take it out, so a
            # push in moves of 100 pixels stops short of the end: it is brought on in ever
            # smaller moves, as a hand would (elsewhere they change nothing).
            for step in (64, 32, 16, 8, 4, 2, 1):
                c.pointer.move_by(step if end == "right" else -step, 0)
        column = {"left": lane_left + 1, "right": lane_right - 1}.get(end)

        def looked():
            shot = c.screenshot()
            if start_caption_dark(shot, window):
                raise RunEnded("at the last look")  # a result screen shows nothing of a hold
            # No client can ask where a Wayland pointer is: the mark shows where the game has
            # it. The push before came from the other end, and a pointer let go past the
            # window's edge would have left the mark there. (Looked for at the end only: a run
            # held at an end of the lane is soon hit.)
            if shell != "xwayland" and column and not mark_near(shot, window, row, column):
                return None
            return shot

        shot = wait_for(f"the mark at the lane's {end} end after {pushes[-1][0]}", looked,
                        timeout=3)
        if label:
            c.keep(shot, label)
        if outside:
            self.check_no_cursor_outside(c, window, shot)
        # No cursor over the field either: a drawn one would bring its grey edges.
        self.assertLessEqual(shot.colours(field_rect(window)), PALETTE, "the cursor is shown")
        self.assertIsNone(game.poll(), c.game_output())
        return shot

    def check_no_cursor_outside(self, c, window, shot, covered=None):
        """Nothing in the shot differs from the bare desktop outside the window but what the
        covered rectangle shows (another window). The frame's shadow changes with the focus: a
        cursor let go would stand far out, at an edge or a corner of the screen."""
        left, top, width, height = window["frame"]
        around = (left - SHADOW, top - SHADOW, width + 2 * SHADOW, height + 2 * SHADOW)
        stray = [point for point in shot.differing_outside(around, c.background, DITHER, STEP)
                 if not (covered and inside(point, covered))]
        self.assertTrue(not stray, f"a cursor outside the window, at {stray[:3]}")

    def check_given_back(self, c, game, status):
        """The game ends with status; the pointer is free again, and shown."""
        wait_for("the game to end", lambda: game.poll() is not None)
        self.assertEqual(game.returncode, status, c.game_output())
        self.check_cursor_free(c)

    def check_cursor_free(self, c, label=None):
        """The pointer goes to the screen's top left corner and is shown there; gives the
        screenshot."""
        c.pointer.move_by(-3000, -3000)
        c.pointer.move_by(40, 40)
        shot = c.screenshot(label)
        corner = c.background.row
        drawn = [x for y in range(38, 66)
                 for x in shot.differing(y, 38, 60, corner(y, 38, 60), DITHER)]
        self.assertTrue(drawn, "no cursor at the top left corner")
        return shot


if __name__ == "__main__":
    unittest.main()
