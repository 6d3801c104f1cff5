"""The whole game as a player plays it across starts: the result screen, a name kept in the
score file and listed after a restart, Escape at idle, and a damaged file at start."""

import os
import tempfile
import unittest

from harness import NAME_DIALOG, read_table, session, wait_for

WHITE = (255, 255, 255)


def game(name, data_home):
    """A session whose data folder outlives it, so that the next start finds its scores."""
    return session(name, data_home=data_home)


def boxes_titled(s, title):
    return s.xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()


class WholeGameTest(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.TemporaryDirectory(prefix="drovik-e2e-data-")
        self.addCleanup(self.data.cleanup)

    def test_a_ranked_run_shows_its_result_keeps_a_japanese_name_and_lists_it_next_time(self):
        with game("whole", self.data.name) as s:
            s.start_run()
            wait_for("the end of the run", lambda: s.find_window(NAME_DIALOG), timeout=60)
            # The result lines start at x = 100 of the field, left of the dialog over it.
            left, top, _, height = s.field()
            rows = [y - top for y in s.x.grab(left + 100, top, 12, height).rows_with(WHITE)]
            s.screenshot("result")
            self.assertTrue(rows, "the result screen is drawn")
            self.assertGreaterEqual(min(rows), 100)
            self.assertLess(max(rows), 180 + 20)
            # Score, rank, verdict and password lines: one at each of 100, 120, 140 and 160.
            for line_top in (100, 120, 140, 160):
                self.assertTrue(any(line_top <= y < line_top + 18 for y in rows), line_top)
            # xdotool maps each Japanese character to a spare keycode on the fly; slowly, so that
            # the game has read one mapping before the next replaces it.
            wait_for("the name dialog", lambda: s.find_window(NAME_DIALOG))
            for character in "ドロビク":
                s.xdotool("type", "--delay", "150", character)
            s.key("Return")
            wait_for("the name dialog to close", lambda: not s.find_window(NAME_DIALOG))
            wait_for("the score file", lambda: os.path.exists(s.score_file))
            s.move_pointer(*s.menu_item_at(2))  # Exit
            s.xdotool("click", "1")
            self.assertEqual(s.wait_exit(), 0)

        status, table = read_table(s.score_file)
        self.assertEqual(status, 0)
        self.assertEqual(table[0]["name"], "ドロビク")
        self.assertGreaterEqual(table[0]["score"], 2)

        with game("whole-again", self.data.name) as s:
            s.wait_for_title()
            self.assertEqual(len(boxes_titled(s, "Drovik")), 1, "no message at start")
            s.move_pointer(*s.menu_item_at(1))  # Score
            s.xdotool("click", "1")
            wait_for("the score list", lambda: boxes_titled(s, "Score list"), timeout=10)
            s.screenshot("score-list")
            s.key("Return")
            wait_for("the list to close", lambda: not boxes_titled(s, "Score list"))
            self.assertIsNone(s.game.poll())

    def test_escape_at_idle_asks_the_name_saves_and_ends(self):
        with game("escape-idle", self.data.name) as s:
            s.wait_for_title()
            s.key("Escape")
            s.answer_name_dialog("Early")
            self.assertEqual(s.wait_exit(), 0)
        status, table = read_table(s.score_file)
        self.assertEqual(status, 0)
        self.assertEqual((table[0]["score"], table[0]["name"]), (2, "Early"))

    def test_a_damaged_score_file_is_reported_at_start_and_left_as_it_was(self):
        folder = os.path.join(self.data.name, "drovik")
        os.makedirs(folder)
        path = os.path.join(folder, "drovik21.ini")
        damaged = b" 12\x02cut short\r\n"
        with open(path, "wb") as f:
            f.write(damaged)
        with game("damaged", self.data.name) as s:
            # The main window and the message box carry the same title.
            wait_for("the damage message", lambda: len(boxes_titled(s, "Drovik")) == 2,
                     timeout=10)
            s.screenshot("damaged")
            s.key("Return")
            wait_for("the message to close", lambda: len(boxes_titled(s, "Drovik")) == 1)
            self.assertIsNone(s.game.poll())
        with open(path, "rb") as f:
            self.assertEqual(f.read(), damaged)


if __name__ == "__main__":
    unittest.main()
