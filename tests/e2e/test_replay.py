"""Replays end to end: a run played in the window leaves a replay that drovik-scores proves, and
drovik --replay shows that run in the window up to its result screen, with the pointer free and
no score file written."""

import glob
import json
import os
import subprocess
import tempfile
import unittest

from harness import session, wait_for

WHITE = (255, 255, 255)
OBSTACLE_RIM = (0, 0, 255)
SCORES = os.environ.get("DROVIK_SCORES_BINARY", "drovik-scores")


def result_rows(s):
    """The rows of the field, counted from its top, in which the result lines stand."""
    left, top, _, height = s.field()
    return [y - top for y in s.x.grab(left + 100, top, 12, height).rows_with(WHITE)]


class ReplayTest(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.TemporaryDirectory(prefix="drovik-e2e-data-")
        self.addCleanup(self.data.cleanup)

    def play_a_run(self):
        with session("replay-run", data_home=self.data.name) as s:
            s.start_run()
            # The player sweeps the lane until an obstacle ends the run.
            s.sweep_until_hit()
            s.answer_name_dialog("Replayer")
            wait_for("the score file", lambda: os.path.exists(s.score_file))
            s.move_pointer(*s.menu_item_at(2))  # Exit
            s.xdotool("click", "1")
            self.assertEqual(s.wait_exit(), 0)
        replays = glob.glob(os.path.join(self.data.name, "drovik", "replays", "*.drovik-replay"))
        self.assertEqual(len(replays), 1, replays)
        return replays[0]

    def test_a_played_run_is_proved_and_shown_again_up_to_its_result(self):
        replay = self.play_a_run()
        proof = subprocess.run([SCORES, "replay", replay, "--json"], capture_output=True,
                               text=True, timeout=60)
        self.assertEqual(proof.returncode, 0, proof.stdout + proof.stderr)
        result = json.loads(proof.stdout)
        self.assertTrue(result["proved"])
        self.assertEqual(result["name"], "Replayer")
        self.assertEqual(result["replayed"]["score"], result["recorded"]["score"])
        print(f"replay: {os.path.getsize(replay)} bytes (about 2 KB of them paid once) for "
              f"{result['playSeconds']:.1f} s of play; proved in {result['proofSeconds']:.3f} s")

        with tempfile.TemporaryDirectory(prefix="drovik-e2e-watch-") as watch_data:
            with session("replay-watch", data_home=watch_data, args=("--replay", replay)) as s:
                # First the run itself: obstacles (their rims blue) falling down the field.
                def run_shown():
                    left, top, width, height = s.field()
                    shot = s.x.grab(left, top, width, height)
                    return shot.rows_with(OBSTACLE_RIM)

                wait_for("the replayed run", run_shown, timeout=10)
                s.screenshot("run")
                # The result lines stand at 100 to 160 once the replayed run has ended.
                wait_for("the replayed result screen",
                         lambda: len([y for y in result_rows(s) if 100 <= y < 178]) > 20,
                         timeout=result["playSeconds"] + 30, interval=0.1)
                s.screenshot("result")
                self.assertTrue(s.pointer_is_free(), "the viewer never holds the pointer")
                self.assertIsNone(s.game.poll(), "it stays on the result screen")
                s.key("Escape")
                self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(os.listdir(watch_data), [], "the viewer writes nothing")


if __name__ == "__main__":
    unittest.main()
