"""drovik-board on SQLite under bench/board_load.py for a fixed count and time: proven and refused
replays submitted and the ranking read at once, every answer as the server owes it under load
(see bench/board_load.py). Prints the figures the load gives, the server's peak memory among them."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["DROVIK_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "bench"))
import board_client  # noqa: E402

BOARD = os.environ["DROVIK_BOARD_BINARY"]
MAKE_RUNS = os.environ["DROVIK_MAKE_RUNS_BINARY"]


class LoadTest(unittest.TestCase):
    def test_bounded_load_on_loopback(self):
        work = tempfile.mkdtemp(prefix="drovik-load-")
        board = board_client.Board(BOARD, "sqlite:" + os.path.join(work, "board.sqlite3"),
                                   log=os.path.join(work, "board.log"),
                                   # One address sends it all: the per-address limit stays out.
                                   # One prover and a short queue: eight clients fill it, and
                                   # the answers past it are 503s that must say when to retry.
                                   extra=["--submissions-per-minute", "0", "--provers", "1",
                                          "--queue", "2"])
        try:
            runs = os.path.join(work, "runs")
            os.mkdir(runs)
            subprocess.run([MAKE_RUNS, "24", runs], check=True, capture_output=True, timeout=300)
            board.start()
            load = subprocess.run(
                [sys.executable, os.path.join(SOURCE, "bench", "board_load.py"),
                 "--port", str(board.port), "--runs", runs, "--seconds", "8",
                 "--count", "3000", "--threads", "8", "--pid", str(board.process.pid)],
                capture_output=True, text=True, timeout=120)
            print(load.stdout + load.stderr)
            self.assertEqual(load.returncode, 0, load.stdout + load.stderr)
            stored = re.search(r"(\d+) proven runs stored", load.stdout)
            self.assertTrue(stored and int(stored.group(1)) > 0, load.stdout)
            self.assertEqual(board.stop(), 0)
        finally:
            board.stop()
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
