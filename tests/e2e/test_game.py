"""The built game in a real X server: what a player does and sees."""

import os
import shutil
import signal
import subprocess
import unittest

from harness import (BINARY, FIELD, NAME_DIALOG, PALETTE, SCREEN, Session, read_table, session,
                     wait_for)

WHITE = (255, 255, 255)


class StartTest(unittest.TestCase):
    def test_without_a_display_it_says_so_in_one_line_and_stops(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        result = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "drovik: cannot open an X display (DISPLAY is not set); "
                                        "start the game from a desktop session\n")


class WindowTest(unittest.TestCase):
    def test_window_is_centred_with_the_title_block_on_its_second_and_third_lines(self):
        with session("window") as s:
            left, top, width, height = s.window_rect()
            field_left, field_top, field_width, field_height = s.field()
            self.assertEqual((field_width, field_height), FIELD)
            # Centred by the outer frame the game measures: the client plus a 3-pixel border
            # a side, the menu bar above and a border below.
            self.assertLessEqual(abs(field_left + field_width / 2 - SCREEN[0] / 2), 1)
            outer_height = field_top - top + field_height + 3
            self.assertLessEqual(abs(top + outer_height / 2 - SCREEN[1] / 2), 1)

            field = s.wait_for_title()
            s.screenshot("title")
            rows = field.rows_with(WHITE)
            bands = [rows[0]] + [row for before, row in zip(rows, rows[1:]) if row > before + 1]
            self.assertEqual(len(bands), 2, "a title line and a credit line")
            # The first line of the block is empty: a full line of black above the title.
            self.assertGreaterEqual(bands[0] - field_top, 12)


class RunTest(unittest.TestCase):
    def test_run_holds_and_hides_the_pointer_on_the_lane_then_gives_it_back(self):
        with session("run") as s:
            s.start_run()
            lane_left, lane_right, row = s.lane()
            # Obstacles need well over a second to fall to the lane, so these moves run while
            # the run certainly lasts.
            moves = [((0, 0), False), ((SCREEN[0] - 1, SCREEN[1] - 1), False),
                     ((SCREEN[0] - 1, 0), False), ((0, SCREEN[1] - 1), False),
                     ((-3000, -3000), True), ((3000, 3000), True),
                     ((lane_left + 200, 0), False)]
            for target, relative in moves:
                x, y = s.move_pointer(*target, relative=relative)
                self.assertEqual(y, row, (target, relative))
                self.assertTrue(lane_left <= x <= lane_right, (target, relative, x))
            self.assertFalse(s.x.cursor_visible())

            # The pointer's moves reach the game: its mark appears just below where it stands.
            x, _ = s.move_pointer(lane_left + 100, row)
            wait_for("the mark below the pointer", lambda: any(
                s.x.grab(x - 3, row + 1, 7, 12).rows_with(WHITE)), timeout=2)
            s.screenshot("playing")

            # Held still, the pointer is reached by an obstacle and the run ends; an empty table
            # ranks any score, so the name is asked for.
            wait_for("the end of the run", lambda: s.find_window(NAME_DIALOG), timeout=60)
            s.screenshot("name-dialog")
            self.assertTrue(s.x.cursor_visible())
            self.assertTrue(s.pointer_is_free())
            s.answer_name_dialog("Tester")
            wait_for("the score file", lambda: os.path.exists(s.score_file))
            self.assertIsNone(s.game.poll(), "the game goes on after a run")

            s.move_pointer(*s.menu_item_at(2))  # Exit
            s.xdotool("click", "1")
            self.assertEqual(s.wait_exit(), 0)

    def test_pointer_is_held_again_when_the_window_is_back_on_the_screen(self):
        # A window manager unmaps the window when it is minimised or its desktop is left; the X
        # server then drops the grab without a word to the game. Restoring it, the window manager
        # maps it and gives it the keyboard again (the game lets the pointer go while another
        # window has the keyboard).
        with session("unmapped") as s:
            s.start_run()
            lane_left, lane_right, row = s.lane()
            s.xdotool("windowunmap", "--sync", s.window)
            self.assertTrue(s.pointer_is_free())
            s.xdotool("windowmap", "--sync", s.window)
            s.xdotool("windowfocus", "--sync", s.window)
            # Held again a moment later: the keyboard's loss at the unmap may reach the game
            # after the window is back, and let go a grab it had taken again meanwhile.
            wait_for("the pointer held on the lane again",
                     lambda: s.move_pointer(0, 0)[1] == row, timeout=5)
            for target in [(0, 0), (SCREEN[0] - 1, SCREEN[1] - 1)]:
                x, y = s.move_pointer(*target)
                self.assertEqual(y, row, target)
                self.assertTrue(lane_left <= x <= lane_right, (target, x))
            self.assertFalse(s.x.cursor_visible())

    def test_menu_bar_is_reached_from_the_keyboard_during_a_run(self):
        for keys in (["F10", "Right", "Return"], ["alt", "Right", "Return"]):
            with self.subTest(keys=keys), session("menu-keys") as s:
                s.start_run()
                _, _, row = s.lane()
                s.key(*keys)
                # The box holds the run until it is closed.
                wait_for("the score list", lambda: s.find_window("^Score list$"), timeout=5)
                s.screenshot("score-list")
                s.key("Return")
                wait_for("the score list to close", lambda: not s.find_window("^Score list$"))
                self.assertEqual(s.pointer()[1], row, "the run goes on, the pointer still held")


BIG_SCREEN = (1600, 1200)  # room for the field three times over
TWO_MONITORS = [("right", 1024, 768, 1024, 0), ("left", 1024, 768, 0, 0)]
SCALES = [  # name, the game's environment, X resources, screen, monitors, the zoom expected
    ("1", {}, None, SCREEN, (), 1),
    ("QT_SCALE_FACTOR=1.25", {"QT_SCALE_FACTOR": "1.25"}, None, SCREEN, (), 1),
    ("QT_SCALE_FACTOR=1.5", {"QT_SCALE_FACTOR": "1.5"}, None, SCREEN, (), 2),
    ("QT_SCREEN_SCALE_FACTORS=1.5", {"QT_SCREEN_SCALE_FACTORS": "1.5"}, None, SCREEN, (), 2),
    ("Xft.dpi 144", {}, "Xft.dpi: 144\n", SCREEN, (), 2),
    ("QT_SCALE_FACTOR=2", {"QT_SCALE_FACTOR": "2"}, None, SCREEN, (), 2),
    ("QT_SCALE_FACTOR=3", {"QT_SCALE_FACTOR": "3"}, None, BIG_SCREEN, (), 3),
    # Three times over would not fit this screen: as much as fits.
    ("QT_SCALE_FACTOR=3, small screen", {"QT_SCALE_FACTOR": "3"}, None, SCREEN, (), 1),
    # The primary monitor stands right of another, at twice the other's scale.
    ("second monitor at 1024,0, scale 2", {"QT_SCREEN_SCALE_FACTORS": "right=2;left=1"}, None,
     (2048, 768), TWO_MONITORS, 2),
]


class ScaleTest(unittest.TestCase):
    """On a screen of any scale the field is the game's 450 x 300 pixels, each shown as a whole
    square block of device pixels, and the pointer is held and hits where the blocks say."""

    def test_every_scale_shows_whole_blocks_and_holds_and_hits_on_the_lane(self):
        for name, env, resources, screen, monitors, zoom in SCALES:
            with self.subTest(name), session("scale", env=env, resources=resources,
                                             screen=screen, monitors=monitors) as s:
                self.check(s, zoom, monitors)

    def check(self, s, zoom, monitors):
        # Never larger than the screen (a picture taken past its edge would end the test run).
        left, top, width, height = s.window_rect()
        self.assertTrue(left >= 0 and top >= 0 and left + width <= s.screen[0] and
                        top + height <= s.screen[1], (left, top, width, height))
        s.wait_for_title()
        field_left, field_top, field_width, field_height = s.field()
        # The field, and black margin of no more than two device pixels.
        self.assertTrue(0 <= field_width - FIELD[0] * zoom <= 2, field_width)
        self.assertTrue(0 <= field_height - FIELD[1] * zoom <= 2, field_height)
        # Centred on its screen, to within a block and a logical pixel: the game places the
        # field in its own pixels, Qt the window in logical ones.
        screen_left = monitors[0][3] if monitors else 0
        screen_width = monitors[0][1] if monitors else s.screen[0]
        self.assertLessEqual(abs(2 * (field_left - screen_left) + field_width - screen_width),
                             2 * zoom + 4, "centred on its screen")
        title = s.x.grab(field_left, field_top, field_width, field_height)
        self.assertEqual(title.blocks()[0], zoom, "the title's blocks")
        self.assertLessEqual(title.colours(), PALETTE)

        s.move_pointer(*s.menu_item_at(0))
        s.xdotool("click", "1")
        row = wait_for("the pointer held", lambda: s.move_pointer(0, 0)[1] or None)
        self.check_run(s, zoom, row)

    def check_run(self, s, zoom, row):
        """Checks the hold, the lane's row, the mark and the hit of the run going on."""
        left, top, width, _ = s.window_rect()
        field_left, field_top, field_width, field_height = s.field()
        size, (phase_x, phase_y) = self.check_held(s, row, zoom, field_left, field_top)
        image_top = field_top + phase_y
        # The lane is 40 pixels above the bottom of a window of the field's height, counted
        # from the window's top: the menu bar above the field, in the field's pixels.
        above = (image_top - top + zoom // 2) // zoom
        self.assertEqual((row - image_top) // zoom, FIELD[1] - 40 - above, "the lane's row")
        print(f"\nblocks of {size}, field {field_width} x {field_height} device pixels, held on "
              f"device row {row}, field row {(row - image_top) // zoom}")

        # The mark is drawn one field row below the pointer's, centred on its column: the
        # pointer's position reached the game as the block under it.
        x, _ = s.move_pointer(left + width // 2, row)
        block = lambda at, phase: (at - phase) // zoom

        def mark():
            near = s.x.grab(x - 4 * zoom, row, 8 * zoom + 1, 8 * zoom)
            spots = [(y, px) for y in range(row, row + 8 * zoom)
                     for px in range(x - 4 * zoom, x + 4 * zoom + 1)
                     if near.pixel(px, y) != (0, 0, 0)]
            top_row = min((y for y, _ in spots), default=None)
            if top_row is None:
                return None
            columns = [px for y, px in spots if y == top_row]
            return top_row, (min(columns) + max(columns)) // 2

        mark_top, mark_x = wait_for("the mark", mark, timeout=5)
        self.assertEqual(block(mark_top, image_top), block(row, image_top) + 1)
        self.assertEqual(block(mark_x, field_left + phase_x), block(x, field_left + phase_x))
        playing = s.x.grab(field_left, field_top, field_width, field_height)
        self.assertEqual(playing.blocks()[0], zoom, "the run's blocks")
        self.assertLessEqual(playing.colours(), PALETTE)

        # Held still, the pointer is reached by an obstacle: the run ends by a hit there.
        wait_for("the end of the run", lambda: s.find_window(NAME_DIALOG), timeout=60)
        self.assertTrue(s.pointer_is_free())

    def test_a_run_stays_held_on_the_lane_when_the_window_goes_to_another_screen(self):
        for factors in ("right=2;left=2;screen=2", "right=2;left=1"):
            with self.subTest(factors), session("scale-move", screen=(2048, 768),
                                                env={"QT_SCREEN_SCALE_FACTORS": factors},
                                                monitors=TWO_MONITORS) as s:
                s.wait_for_title()
                s.move_pointer(*s.menu_item_at(0))
                s.xdotool("click", "1")
                row = wait_for("the pointer held", lambda: s.move_pointer(0, 0)[1] or None)
                # To the left screen, as a window manager's keyboard move would; there the zoom
                # is the left screen's.
                zoom = 2 if factors.startswith("right=2;left=2") else 1
                s.xdotool("windowmove", "--sync", s.window, 100, 100)

                def moved():
                    rect = s.window_rect()
                    return rect if rect[0] == 100 and rect[2] // FIELD[0] == zoom else None

                _, top, _, height = wait_for("the window moved and zoomed anew", moved)
                held = wait_for("the pointer held in the moved window",
                                lambda: top < s.move_pointer(0, 0)[1] < top + height and
                                s.move_pointer(0, 0)[1])
                self.assertNotEqual(held, row)
                self.check_run(s, zoom, held)

    def check_held(self, s, row, zoom, field_left, field_top):
        """Pushes the pointer at every edge: it stays on the row, inside the field."""
        right = s.screen[0] - 1
        bottom = s.screen[1] - 1
        for target in [(0, 0), (right, bottom), (right, 0), (0, bottom)]:
            x, y = s.move_pointer(*target)
            self.assertEqual(y, row, target)
            self.assertTrue(field_left <= x < field_left + FIELD[0] * zoom + zoom, (target, x))
        self.assertFalse(s.x.cursor_visible())
        shot = s.x.grab(field_left, field_top, FIELD[0] * zoom, FIELD[1] * zoom)
        return shot.blocks()


def start_framed_run(s):
    """Chooses Start in a framed window; gives the row the pointer is then held on, measured,
    as the frame moves the lane."""
    s.move_pointer(*s.menu_item_at(0))
    s.xdotool("click", "1")
    return wait_for("the pointer held", lambda: s.move_pointer(0, 0)[1] or None)


@unittest.skipUnless(shutil.which("openbox"), "openbox is not installed")
class WindowManagerTest(unittest.TestCase):
    """Under a window manager, as players have one."""

    def test_framed_window_is_centred(self):
        with session("wm-centred", window_manager=True) as s:
            s.wait_for_title()
            left, right, top, bottom = s.frame_extents()
            self.assertGreater(top, 0, "openbox draws a title above the window")
            x, y, width, height = s.window_rect()
            outer = (x - left, y - top, width + left + right, height + top + bottom)
            self.assertLessEqual(abs(2 * outer[0] + outer[2] - SCREEN[0]), 2, outer)
            self.assertLessEqual(abs(2 * outer[1] + outer[3] - SCREEN[1]), 2, outer)
            # A run measures the outer top as the centring did: the frame's.
            self.assertEqual(start_framed_run(s), outer[1] + FIELD[1] - 40)

    def test_pointer_is_held_again_after_minimising_or_leaving_the_desktop(self):
        ways = {
            "minimised and restored": (("windowminimize", "--sync"), ("windowactivate", "--sync")),
            "desktop left and come back to": (("set_desktop", 1), ("set_desktop", 0)),
        }
        for name, (away, back) in ways.items():
            with self.subTest(name), session("wm-" + name.split()[0], window_manager=True) as s:
                row = start_framed_run(s)
                s.xdotool(*away, *([s.window] if away[0].startswith("window") else []))
                wait_for("the pointer let go", lambda: s.move_pointer(0, 0) == (0, 0), timeout=5)
                s.xdotool(*back, *([s.window] if back[0].startswith("window") else []))
                wait_for("the pointer held again", lambda: s.move_pointer(0, 0)[1] == row,
                         timeout=5)
                x, y = s.move_pointer(SCREEN[0] - 1, SCREEN[1] - 1)
                self.assertEqual(y, row)
                self.assertLess(x, SCREEN[0] - 1)
                self.assertFalse(s.x.cursor_visible())
                s.screenshot("held-again")

    def test_closing_the_window_ends_the_game_cleanly_wherever_it_stands(self):
        def name_dialog(s):
            start_framed_run(s)
            wait_for("the end of the run", lambda: s.find_window(NAME_DIALOG), timeout=60)

        def box_over_a_run(s):
            start_framed_run(s)
            s.key("F10", "Right", "Return")
            wait_for("the score list", lambda: s.find_window("^Score list$"), timeout=5)

        # Each closed the way a player can there: the frame's button while the pointer is free,
        # Alt+F4 while a run holds it, and a taskbar's request while a box also has the keyboard.
        # Only a finished game over saves; its name dialog closed gives no name.
        situations = {
            "title": (Session.wait_for_title, Session.click_close_button, None),
            "run": (start_framed_run, lambda s: s.key("alt+F4"), None),
            "name-dialog": (name_dialog, Session.click_close_button, ["Unknown"]),
            "box-over-a-run": (box_over_a_run, lambda s: s.x.ask_to_close(s.window), None),
        }
        for name, (reach, close, saved_names) in situations.items():
            for attempt in range(3):
                with self.subTest(name), session("wm-close-" + name, window_manager=True) as s:
                    reach(s)
                    close(s)
                    # On a busy machine a disc can end the run before the close arrives: the
                    # game then asks for a name and rightly goes on. That run was never closed,
                    # so it is played again rather than counted.
                    wait_for("the game to end", lambda: s.game.poll() is not None or (
                        name == "run" and s.find_window(NAME_DIALOG)))
                    if name == "run" and s.game.poll() is None and attempt < 2:
                        continue
                    self.check_closed(s, saved_names)
                break

    def check_closed(self, s, saved_names):
        self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(s.pointer_is_free())
        self.assertTrue(s.x.cursor_visible())
        if saved_names is None:
            self.assertFalse(os.path.exists(s.score_file), "nothing was saved")
        else:
            status, table = read_table(s.score_file)
            self.assertEqual(status, 0, "the save is whole")
            self.assertEqual([e["name"] for e in table if e["score"] > 0], saved_names)


class ExitTest(unittest.TestCase):
    """Every way out of a run gives the pointer back, shown."""

    def test_pointer_is_free_and_shown_after_every_way_out_of_a_run(self):
        def escape(s):
            s.key("Escape")
            s.answer_name_dialog("Quitter")

        ways = {
            "Escape": (escape, 0),
            "SIGTERM": (lambda s: s.game.send_signal(signal.SIGTERM), -signal.SIGTERM),
            "SIGKILL": (lambda s: s.game.kill(), -signal.SIGKILL),
        }
        for name, (leave, exit_code) in ways.items():
            with self.subTest(name), session("exit-" + name) as s:
                s.start_run()
                self.assertFalse(s.x.cursor_visible())
                leave(s)
                self.assertEqual(s.wait_exit(), exit_code)
                self.assertTrue(s.pointer_is_free())
                self.assertTrue(s.x.cursor_visible())


if __name__ == "__main__":
    unittest.main()
