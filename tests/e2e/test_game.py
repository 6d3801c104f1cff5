"""The built game in a real X server: what a player does and sees."""

import os
import shutil
import signal
import subprocess
import unittest

from harness import BINARY, FIELD, NAME_DIALOG, SCREEN, Session, read_table, session, wait_for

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
        # server then drops the grab without a word to the game.
        with session("unmapped") as s:
            s.start_run()
            lane_left, lane_right, row = s.lane()
            s.xdotool("windowunmap", "--sync", s.window)
            self.assertTrue(s.pointer_is_free())
            s.xdotool("windowmap", "--sync", s.window)
            wait_for("the pointer on the lane again", lambda: s.pointer()[1] == row, timeout=5)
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
            with self.subTest(name), session("wm-close-" + name, window_manager=True) as s:
                reach(s)
                close(s)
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
