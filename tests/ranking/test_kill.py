"""drovik-board on SQLite killed (SIGKILL) while clients are storing submissions, twice over,
then started again on the same file: the file opens and passes SQLite's integrity check, every
entry whose 201 reached its client is there, and every entry there is whole: its replay's bytes
are those a client sent and hash to the SHA-256 it shows. A run that was not stored can be sent
again and is stored then."""

import concurrent.futures
import hashlib
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.environ["DROVIK_SOURCE_DIR"], "bench"))
import board_client  # noqa: E402

BOARD = os.environ["DROVIK_BOARD_BINARY"]
MAKE_RUNS = os.environ["DROVIK_MAKE_RUNS_BINARY"]
KILLS = 2
RUNS_PER_ROUND = 8


class KillDuringSubmissionTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="drovik-kill-")
        runs = os.path.join(self.work, "runs")
        os.mkdir(runs)
        subprocess.run([MAKE_RUNS, str(KILLS * RUNS_PER_ROUND), runs], check=True,
                       capture_output=True, timeout=300)
        self.good = board_client.replays_in(runs, "good-")
        self.path = os.path.join(self.work, "board.sqlite3")
        self.board = board_client.Board(BOARD, "sqlite:" + self.path,
                                        log=os.path.join(self.work, "board.log"),
                                        extra=["--submissions-per-minute", "0"])

    def tearDown(self):
        self.board.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def submit_until_killed(self, names):
        """Sends `names` from four clients while the server is killed after the first answers;
        the names whose 201 came back."""
        acknowledged = []
        first = threading.Event()

        def send(name):
            try:
                status, _, body = board_client.request(self.board.port, "POST", "/api/runs",
                                                       self.good[name], timeout=30)
            except OSError:
                return
            if status == 201:
                acknowledged.append((name, board_client.entry_of(body)))
            first.set()

        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            futures = [pool.submit(send, name) for name in names]
            first.wait(timeout=60)
            time.sleep(0.05)  # a few more on their way into the store
            self.board.kill()
            concurrent.futures.wait(futures)
        return acknowledged

    def check_store(self, acknowledged):
        # Opened as the killed server left it: SQLite recovers its journal and finds no damage.
        with sqlite3.connect(self.path) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
        self.board.start()
        entries = board_client.whole_ranking(self.board.port)
        by_sha = {hashlib.sha256(b).hexdigest(): name for name, b in self.good.items()}
        for entry in entries:
            sha = board_client.sha256_of(entry)
            self.assertIn(sha, by_sha, entry)
            status, _, stored = board_client.request(
                self.board.port, "GET", "/runs/%s.drovik-replay" % entry["id"])
            self.assertEqual(status, 200, entry)
            self.assertEqual(hashlib.sha256(stored).hexdigest(), sha, entry)
        there = {e["id"] for e in entries}
        for name, entry in acknowledged:
            self.assertIn(entry["id"], there, "%s was acknowledged, then lost" % name)
        self.assertEqual(len(there), len(entries))
        return {by_sha[board_client.sha256_of(e)] for e in entries}

    def test_each_entry_is_whole_or_absent_after_a_kill(self):
        names = sorted(self.good)
        stored = set()
        for round_ in range(KILLS):
            self.board.start()
            batch = names[round_ * RUNS_PER_ROUND:(round_ + 1) * RUNS_PER_ROUND]
            acknowledged = self.submit_until_killed(batch)
            stored = self.check_store(acknowledged)
            self.board.stop()
        # What the kills cut short can be sent again: nothing half-stored stands in its way; and
        # what was stored is known as stored. (Each answer costs a proof: a few of each.)
        self.board.start()
        lost = [n for n in names if n not in stored]
        print("%d of %d runs stored across the kills" % (len(stored), len(names)))
        for name in sorted(stored)[:2] + lost[:2]:
            status, _, _ = board_client.request(self.board.port, "POST", "/api/runs",
                                                self.good[name])
            self.assertEqual(status, 200 if name in stored else 201, name)


if __name__ == "__main__":
    unittest.main()
