"""The built game on the desktops most players have, headless: GNOME's mutter and KDE's KWin,
each through Xwayland (as the game starts by default on a Wayland session) and on Qt's Wayland
plugin. One table of desktops by plugins; each case is checked as a player would see it, through
the compositor's own input injection and screenshots: the window placed, the pointer held on the
lane's row and hidden through pushes past every edge, a run played to its end, and every way out
giving the pointer back, shown."""

import os
import shutil
import signal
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


def mark_near(shot, row, column):
    """Whether a mark stands by this column: the mark is a disc of radius 2 whose top stands on
    the row below the pointer's."""
    return any(shot.pixel(x, row + 1) != (0, 0, 0) for x in range(column - 3, column + 4))


def run_over(c, window, besides=None):
    """Whether the run has ended: Start enabled again, or the name dialog shown."""
    return start_caption_dark(c.screenshot(), window) or c.dialog_shown(besides)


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
        """Another window raised above a held run takes the pointer: it is shown and goes where
        the player takes it. A click on the game holds it on the lane again, hidden."""
        for attempt in range(5):
            game, window = c.start_game(env)
            other = None
            try:
                self.held_run(c, game, window, shell, pushes=[])
                if shell == "xwayland":
                    # Away from the lane's left end, where Start left it: an end is soon hit.
                    c.pointer.move_by(FIELD[0] // 2, 0)
                # An X client, placed over the frame's lower left corner, clear of the field's
                # middle where the game is clicked again.
                left, top, width, height = window["frame"]
                other = c.spawn(["xmessage", "-title", RAISED, "-geometry",
                                 f"+{max(left - 100, 0)}+{top + height - 60}", RAISED])
                wait_for("the other window to have the keyboard", lambda: c.focused(RAISED),
                         timeout=5)
                covered = wait_for("the other window to stand still",
                                   lambda: self.other_window(c, window), timeout=5)
                if run_over(c, window, covered):
                    continue  # a disc ended the run meanwhile: played again
                if shell == "xwayland":
                    # Over the other window, Xwayland's X pointer goes with it.
                    x, y, w, h = covered
                    c.pointer.move_to(x + w // 2, y + h // 2)
                    wait_for("the X pointer over the other window",
                             lambda: c.x_pointer() == (x + w // 2, y + h // 2), timeout=5)
                self.check_cursor_free(c, "raised")
                field_left, field_top, _, _ = field_rect(window)
                c.pointer.move_to(field_left + FIELD[0] // 2, field_top + FIELD[1] // 2)
                c.pointer.click()
                lane_left, lane_right, row = lane(window)

                def held():
                    # The grab may be refused while the window manager still holds the click
                    # that focused the window; the game tries again.
                    if run_over(c, window, covered):
                        raise RunEnded()
                    c.pointer.move_by(-3000, 0)
                    x, y = c.x_pointer()
                    return y == row and lane_left <= x <= lane_right

                try:
                    # The name dialog, asked for by a run ended meanwhile, keeps the keyboard.
                    wait_for("the game's window to have the keyboard",
                             lambda: c.game_focused() or c.dialog_shown(covered), timeout=5)
                    if run_over(c, window, covered):
                        raise RunEnded()
                    if shell == "xwayland":
                        wait_for("the pointer held on the lane again", held, timeout=5)
                    else:
                        self.cross_lane(c, window)
                    self.held_pushes(c, game, window, shell, PUSHES[:2] + PUSHES[-1:],
                                     "clicked-again", covered)
                except RunEnded:
                    continue
                game.send_signal(signal.SIGTERM)
                self.check_given_back(c, game, -signal.SIGTERM)
                return
            finally:
                for process in (game, other):
                    if process and process.poll() is None:
                        process.kill()
                        process.wait()
        self.fail("every run ended before the game was clicked again")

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

    def cross_lane(self, c, window):
        """Nothing can put a Wayland pointer anywhere: the hold begins where it enters the lane,
        so it goes down across it a pixel at a time."""
        c.pointer.move_to(window["rect"][0] + FIELD[0] // 2, lane(window)[2] - 4)
        for _ in range(8):
            c.pointer.move_by(0, 1)

    def held_pushes(self, c, game, window, shell, pushes, label, covered=None):
        """Pushes the held pointer: it stays on the lane's row and inside the window, hidden,
        and the mark follows it to the lane's ends. What the covered rectangle shows (another
        window) is not taken for a cursor."""
        lane_left, lane_right, row = lane(window)
        ends = {"left": lane_left + 1, "right": lane_right - 1}
        for number, (push, end) in enumerate(pushes):
            c.pointer.move_by(*push)
            if shell == "xwayland":
                x, y = c.x_pointer()
                self.assertEqual(y, row, push)
                self.assertTrue(lane_left <= x <= lane_right, (push, x))
            elif end and number in (1, len(pushes) - 1):
                # No client can ask where a Wayland pointer is: the mark shows where the game
                # has it, and a pointer let go past the window's edge would leave it behind.
                # Looked at twice only: a run held at an end of the lane is soon hit.
                def reached():
                    shot = c.screenshot()
                    # Start enabled again: the run is over, its name dialog maybe still coming.
                    if start_caption_dark(shot, window) or c.dialog_shown(covered):
                        raise RunEnded()
                    return mark_near(shot, row, ends[end])

                wait_for(f"the mark at the lane's {end} end after {push}", reached, timeout=3)
        if not pushes:
            return
        shot = c.screenshot(label)
        if start_caption_dark(shot, window):
            raise RunEnded()  # a shot of the result screen shows nothing of a hold
        # The frame's shadow changes with the focus: a cursor let go would stand far out, at
        # an edge or a corner of the screen.
        left, top, width, height = window["frame"]
        around = (left - SHADOW, top - SHADOW, width + 2 * SHADOW, height + 2 * SHADOW)
        stray = [point for point in shot.differing_outside(around, c.background, DITHER, STEP)
                 if not (covered and inside(point, covered))]
        self.assertTrue(not stray, f"a cursor outside the window, at {stray[:3]}")
        # No cursor over the field either: a drawn one would bring its grey edges.
        self.assertLessEqual(shot.colours(field_rect(window)), PALETTE, "the cursor is shown")
        self.assertIsNone(game.poll(), c.game_output())

    def check_given_back(self, c, game, status):
        """The game ends with status; the pointer is free again, and shown."""
        wait_for("the game to end", lambda: game.poll() is not None)
        self.assertEqual(game.returncode, status, c.game_output())
        self.check_cursor_free(c)

    def check_cursor_free(self, c, label=None):
        """The pointer goes to the screen's top left corner and is shown there."""
        c.pointer.move_by(-3000, -3000)
        c.pointer.move_by(40, 40)
        shot = c.screenshot(label)
        corner = c.background.row
        drawn = [x for y in range(38, 66)
                 for x in shot.differing(y, 38, 60, corner(y, 38, 60), DITHER)]
        self.assertTrue(drawn, "no cursor at the top left corner")


if __name__ == "__main__":
    unittest.main()
