"""Ctrl+C after a run puts the result screen's lines on the X clipboard, where any program pastes
them from (read back with xclip), and the pasted code verifies with drovik-scores."""

import os
import re
import subprocess
import unittest

from harness import SCORES, session, wait_for


def clipboard(s):
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=s.env,
                            capture_output=True, text=True, timeout=10)
    return result.stdout if result.returncode == 0 else None


class ClipboardTest(unittest.TestCase):
    def test_ctrl_c_copies_the_result_as_the_screen_shows_it(self):
        with session("clipboard") as s:
            s.key("ctrl+c")  # the title block is no result: nothing is copied
            s.start_run()
            s.sweep_until_hit()
            s.answer_name_dialog("Copier")
            wait_for("the score file", lambda: os.path.exists(s.score_file))
            self.assertIsNone(clipboard(s), "something was copied before the result")
            s.key("ctrl+c")
            text = wait_for("the result on the clipboard", lambda: clipboard(s), timeout=10)
            print("clipboard after the run:\n" + text)
            lines = text.split("\n")
            score = re.fullmatch(r"Score +(\d+) +\( Best +(\d+) \)", lines[0])
            self.assertIsNotNone(score, text)
            # The first run takes rank 1, so it is its own best.
            self.assertEqual(score.group(1), score.group(2))
            self.assertRegex(lines[1], r"^High Score ! +: +1st$")
            self.assertEqual(len(lines), 4, text)
            self.assertTrue(lines[3].startswith("Password : "), text)
            verify = subprocess.run([SCORES, "verify", score.group(1), lines[3]],
                                    capture_output=True, text=True, timeout=30)
            self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
            self.assertIsNone(s.game.poll(), "copying ends nothing")
            s.move_pointer(*s.menu_item_at(2))  # Exit
            s.xdotool("click", "1")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
