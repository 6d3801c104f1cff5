"""drovik-board on a private PostgreSQL (scripts/private-postgres), where the database alone must
decide what is stored.

Two servers on one database, the same replays sent to both at once: each replay is stored once,
one of the two answers is its 201 and the other names that same entry, and both servers show the
same ranking. Then one server while PostgreSQL restarts under it: no 201 is lost, the answers in
between are 503 with Retry-After, and the server stores again once the database is back, without
a restart of its own."""

import concurrent.futures
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SOURCE = os.environ["DROVIK_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "bench"))
import board_client  # noqa: E402

BOARD = os.environ["DROVIK_BOARD_BINARY"]
MAKE_RUNS = os.environ["DROVIK_MAKE_RUNS_BINARY"]
PRIVATE_POSTGRES = os.path.join(SOURCE, "scripts", "private-postgres")
NOT_INSTALLED = 77
RUNS = 200

# Made once for both tests: a bot's play each, no two alike.
_runs = {}


def good_runs():
    if not _runs:
        folder = tempfile.mkdtemp(prefix="drovik-pg-runs-")
        try:
            subprocess.run([MAKE_RUNS, str(RUNS), folder], check=True, capture_output=True,
                           timeout=300)
            _runs.update(board_client.replays_in(folder, "good-"))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return _runs


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def submit(board, replay):
    status, headers, body = board_client.request(board.port, "POST", "/api/runs", replay)
    if status in (200, 201):
        return status, headers, board_client.entry_of(body)
    answer = json.loads(body) if body.startswith(b"{") else {}
    return status, headers, answer.get("entry")


def retrying(read, seconds=30):
    """`read()` again while the server says the database is away (a RuntimeError from
    board_client), for at most `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return read()
        except RuntimeError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


class PostgresBoardTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="drovik-pg-board-")
        self.state = os.path.join(self.work, "postgres")
        self.boards = []
        started = subprocess.run([PRIVATE_POSTGRES, "start", self.state], capture_output=True,
                                 text=True, timeout=120)
        if started.returncode == NOT_INSTALLED:
            shutil.rmtree(self.work, ignore_errors=True)
            reason = ("SKIPPED: PostgreSQL's programs are not installed, so drovik-board on "
                      "PostgreSQL is NOT tested. Install the postgresql package (./scripts/setup).")
            print(reason, file=sys.stderr)
            self.skipTest(reason)
        self.assertEqual(started.returncode, 0, started.stderr)
        with open(os.path.join(self.state, "url"), encoding="utf-8") as f:
            self.url = f.read().strip()
        self.runs = good_runs()

    def tearDown(self):
        for board in self.boards:
            board.stop()
        subprocess.run([PRIVATE_POSTGRES, "stop", self.state], capture_output=True, timeout=120)
        shutil.rmtree(self.work, ignore_errors=True)

    def start_board(self, name, provers):
        board = board_client.Board(BOARD, self.url, log=os.path.join(self.work, name + ".log"),
                                   extra=["--submissions-per-minute", "0", "--provers",
                                          str(provers), "--queue", "16"])
        self.boards.append(board)
        return board.start()

    def check_stored(self, board, sent):
        """The ranking `board` shows holds each replay of `sent` ({sha256: bytes}) once and
        nothing else, its bytes served back as sent; its entries, best first."""
        entries = retrying(lambda: board_client.whole_ranking(board.port))
        shas = [board_client.sha256_of(e) for e in entries]
        self.assertEqual(sorted(shas), sorted(sent))
        self.assertEqual(len({e["id"] for e in entries}), len(entries))
        for entry in entries:
            status, _, stored = board_client.request(board.port, "GET",
                                                     "/runs/%d.drovik-replay" % entry["id"])
            self.assertEqual(status, 200, entry)
            self.assertEqual(stored, sent[board_client.sha256_of(entry)], entry)
        return entries

    def test_two_servers_store_each_of_the_same_replays_once(self):
        first = self.start_board("first", 1)
        second = self.start_board("second", 1)
        names = sorted(self.runs)
        answers = {name: {} for name in names}

        def send(name, board):
            status, _, entry = submit(board, self.runs[name])
            answers[name][board.port] = (status, entry)

        # Each replay's two submissions queued side by side, which server first taking turns:
        # eight clients keep both in flight at once.
        jobs = []
        for i, name in enumerate(names):
            pair = (first, second) if i % 2 == 0 else (second, first)
            jobs += [(name, pair[0]), (name, pair[1])]
        started = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            for future in [pool.submit(send, name, board) for name, board in jobs]:
                future.result()
        print("%d replays sent to both servers in %.1f s"
              % (len(names), time.monotonic() - started))

        ids = {}
        second_answers = {}
        for name in names:
            (a, entry_a), (b, entry_b) = answers[name].values()
            statuses = sorted((a, b))
            self.assertEqual(statuses[1], 201, (name, statuses))
            self.assertIn(statuses[0], (200, 409), (name, statuses))
            self.assertIsNotNone(entry_a, name)
            self.assertIsNotNone(entry_b, name)
            self.assertEqual(entry_a["id"], entry_b["id"], name)
            self.assertEqual(board_client.sha256_of(entry_a), sha256(self.runs[name]), name)
            ids[name] = entry_a["id"]
            second_answers[statuses[0]] = second_answers.get(statuses[0], 0) + 1
        print("the second answers: %s" % second_answers)

        sent = {sha256(replay): replay for replay in self.runs.values()}
        seen = [self.check_stored(board, sent) for board in (first, second)]
        self.assertEqual(seen[0], seen[1])
        entries = seen[0]
        self.assertEqual(sorted(e["id"] for e in entries), sorted(ids.values()))
        for board in (first, second):
            status, _, body = board_client.request(board.port, "GET", "/api/runs?limit=1")
            self.assertEqual((status, json.loads(body)["total"]), (200, RUNS))
        # Best first, ties by the earlier entry, ranked 1 to N; each entry, read alone from
        # either server, has the rank and the fields of its place in the list.
        self.assertEqual([e["rank"] for e in entries], list(range(1, RUNS + 1)))
        self.assertEqual(entries, sorted(entries, key=lambda e: (-e["score"], e["id"])))
        for i, entry in enumerate(entries):
            board = (first, second)[i % 2]
            status, _, body = board_client.request(board.port, "GET", "/api/runs/%d" % entry["id"])
            self.assertEqual(status, 200, entry)
            self.assertEqual(board_client.entry_of(body), entry)
        self.assertEqual([board.stop() for board in (first, second)], [0, 0])

    def test_no_accepted_run_is_lost_when_postgres_restarts(self):
        board = self.start_board("board", 1)
        names = sorted(self.runs)
        during, after = names[:-3], names[-3:]
        final = {}
        unavailable = []
        attempts = []
        acknowledged = threading.Event()
        lock = threading.Lock()

        def send(name):
            """Until the server stores it or shows it stored: a 503 says the database is away
            (or the queue is full), and asks for another try."""
            deadline = time.monotonic() + 60
            while True:
                began = time.monotonic()
                status, headers, entry = submit(board, self.runs[name])
                with lock:
                    attempts.append((began, time.monotonic()))
                if status != 503 or time.monotonic() > deadline:
                    break
                with lock:
                    unavailable.append(headers.get("retry-after"))
                time.sleep(0.05)
            with lock:
                final[name] = (status, entry)
                if sum(1 for s, _ in final.values() if s == 201) >= 10:
                    acknowledged.set()

        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            futures = [pool.submit(send, name) for name in during]
            self.assertTrue(acknowledged.wait(timeout=120))
            down = time.monotonic()
            restarted = subprocess.run([PRIVATE_POSTGRES, "restart", self.state],
                                       capture_output=True, text=True, timeout=120)
            up = time.monotonic()
            for future in futures:
                future.result()
        self.assertEqual(restarted.returncode, 0, restarted.stderr)
        overlapping = sum(1 for began, ended in attempts if began < up and ended > down)
        print("PostgreSQL restarted in %.1f s; %d submissions in flight meanwhile, %d answered "
              "503" % (up - down, overlapping, len(unavailable)))
        self.assertGreater(overlapping, 0, "no submission went on while PostgreSQL restarted")
        for retry_after in unavailable:
            self.assertIsNotNone(retry_after, "a 503 without Retry-After")
            self.assertGreater(int(retry_after), 0)
        for name in during:
            self.assertIn(final[name][0], (200, 201), (name, final[name]))

        # The same process, not restarted, stores new runs: its broken connections are replaced.
        for name in after:
            send(name)
            self.assertEqual(final[name][0], 201, (name, final[name]))

        sent = {sha256(self.runs[name]): self.runs[name] for name in names}
        entries = self.check_stored(board, sent)
        there = {e["id"]: board_client.sha256_of(e) for e in entries}
        for name, (status, entry) in final.items():
            self.assertEqual(there.get(entry["id"]), sha256(self.runs[name]),
                             "%s was answered %d, then lost" % (name, status))
        self.assertEqual(board.stop(), 0)


if __name__ == "__main__":
    unittest.main()
