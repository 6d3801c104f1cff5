"""drovik-board as an operator runs it: the built program on an SQLite file in a temporary folder,
on a free loopback port. A recorded replay is submitted and seen on the page and in the JSON, its
bytes come back identical, an edited copy is refused with its reason, the same bytes again are
the same entry; the entry outlives a SIGTERM and a new start; the command line's exit statuses.
Where Chromium is installed, the ranking page is photographed at a phone's and a desktop's width.

Environment: DROVIK_BOARD_BINARY, DROVIK_REPLAY (a replay that proves), DROVIK_VERSION,
DROVIK_E2E_OUT (where the screenshots go)."""

import html
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request

BOARD = os.environ.get("DROVIK_BOARD_BINARY", "drovik-board")
REPLAY = os.environ.get("DROVIK_REPLAY", "")
VERSION = os.environ.get("DROVIK_VERSION", r"\d+\.\d+\.\d+")
OUT = os.environ.get("DROVIK_E2E_OUT", tempfile.gettempdir())
CHROMIUM = shutil.which("chromium")


def varint(data, at):
    """The unsigned variable-length integer at `at` (seven bits a byte, low first), and the
    position after it."""
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def encode_varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def with_score_raised(replay, by):
    """The replay with the final score in its header raised, everything else as it was: after
    the magic and the format's version byte come the game version (a text) and the score
    (zigzagged)."""
    length, at = varint(replay, 9)
    at += length
    zigzag, end = varint(replay, at)
    score = (zigzag >> 1) ^ -(zigzag & 1)
    raised = score + by
    return replay[:at] + encode_varint((raised << 1) ^ (raised >> 63)) + replay[end:]


class Board:
    """One drovik-board process; its standard error goes to a file, read for its address."""

    def __init__(self, folder, *args):
        self.log_path = os.path.join(folder, "board-%d.log" % time.monotonic_ns())
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(
            [BOARD, "--listen", "127.0.0.1:0", "--db",
             "sqlite:" + os.path.join(folder, "board.sqlite3"), "--provers", "2", *args],
            stdout=subprocess.DEVNULL, stderr=self.log)
        deadline = time.monotonic() + 60
        while True:
            found = re.search(r"the ranking is on (http://127\.0\.0\.1:\d+/)", self.text())
            if found:
                self.url = found.group(1)
                break
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("drovik-board did not start:\n" + self.text())
            time.sleep(0.05)

    def text(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def request(self, path, body=None):
        """(status, headers, body) of one request."""
        req = urllib.request.Request(self.url + path.lstrip("/"), data=body,
                                     method="POST" if body is not None else "GET")
        if body is not None:
            req.add_header("Content-Type", "application/octet-stream")
        try:
            with urllib.request.urlopen(req, timeout=60) as answer:
                return answer.status, answer.headers, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def stop(self):
        """SIGTERM, and its exit status."""
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=60)
        self.log.close()
        return status


class BoardTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="drovik-board-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def start(self, *args):
        board = Board(self.folder, *args)
        self.addCleanup(lambda: board.process.poll() is None and board.stop())
        return board

    def test_a_recorded_run_is_proven_shown_served_and_kept(self):
        with open(REPLAY, "rb") as f:
            replay = f.read()
        board = self.start()

        status, headers, body = board.request("/api/runs", replay)
        self.assertEqual(status, 201, body)
        entry = json.loads(body)
        self.assertEqual(entry["rank"], 1)
        self.assertRegex(entry["sha256"], r"^[0-9a-f]{64}$")

        status, _, body = board.request("/api/runs")
        self.assertEqual(status, 200)
        ranking = json.loads(body)
        self.assertEqual(ranking["total"], 1)
        self.assertEqual(ranking["runs"], [entry])

        status, headers, page = board.request("/")
        self.assertEqual(status, 200)
        page = page.decode("utf-8")
        self.assertIn(html.escape(entry["name"]), page)
        self.assertIn(">%d</td>" % entry["score"], page)
        self.assertIn('href="%s"' % entry["replay"], page)
        self.assertIn("possible under the game's rules", page)

        status, headers, stored = board.request(entry["replay"])
        self.assertEqual(status, 200)
        self.assertEqual(stored, replay)
        self.assertEqual(headers["Content-Type"], "application/octet-stream")

        status, _, body = board.request("/api/runs", with_score_raised(replay, 100))
        self.assertEqual(status, 422, body)
        self.assertIn("does not prove", json.loads(body)["error"])
        self.assertIn(str(entry["score"] + 100), json.loads(body)["error"])

        status, _, body = board.request("/api/runs", replay)
        self.assertEqual(status, 200, body)
        self.assertEqual(json.loads(body)["id"], entry["id"])

        # Broken HTTP is answered and changes nothing.
        with socket.create_connection(("127.0.0.1", int(board.url.split(":")[2].strip("/"))),
                                      timeout=30) as raw:
            raw.sendall(b"\x16\x03\x01 not http\r\n\r\n")
            self.assertTrue(raw.recv(100).startswith(b"HTTP/1.1 400"))
        self.assertEqual(board.request("/healthz")[0], 200)
        metrics = board.request("/metrics")[2].decode()
        self.assertIn('drovik_board_proofs_total{verdict="proven"} 2\n', metrics)
        self.assertIn('drovik_board_refusals_total{reason="not_proven"} 1\n', metrics)

        if CHROMIUM:
            for name, size in (("phone", "390,844"), ("desktop", "1280,720")):
                shot = os.path.join(OUT, "board-%s.png" % name)
                if os.path.exists(shot):
                    os.remove(shot)
                subprocess.run([CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu",
                                "--hide-scrollbars", "--window-size=" + size,
                                "--screenshot=" + shot, board.url],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=120, check=False)
                self.assertGreater(os.path.getsize(shot), 5000, shot)

        self.assertEqual(board.stop(), 0)
        log = board.text()
        self.assertIn("drovik-board: stopped by SIGTERM", log)
        self.assertRegex(log, r"\n\S+Z 127\.0\.0\.1 POST /api/runs 201 \d+\n")

        # The file keeps the entry for the next start.
        again = self.start()
        self.assertEqual(json.loads(again.request("/api/runs/%d" % entry["id"])[2]), entry)

    def test_the_command_line_says_what_is_wrong_and_how_it_ends(self):
        file = os.path.join(self.folder, "a-file")
        open(file, "w").close()
        cases = [
            (["--help"], 0, r"Usage: drovik-board "),
            (["--version"], 0, rf"^drovik-board {VERSION}\n$"),
            (["--bogus"], 64, r"unknown option: --bogus"),
            (["--listen", "8080"], 64, r"--listen needs ADDRESS:PORT"),
            (["--provers", "0"], 64, r"--provers needs a number from 1 to 256"),
            (["--db", "mysql://x"], 64, r"sqlite:PATH"),
            (["--play-dir", file], 64, r"is not a folder"),
            (["--db", "sqlite:" + file + "/board.sqlite3"], 69, r"cannot be opened"),
            (["--db", "postgresql://user:secret@127.0.0.1:1/board"], 69,
             r"postgresql://…@127\.0\.0\.1:1/board cannot be opened"),
        ]
        for args, status, says in cases:
            with self.subTest(args=args):
                done = subprocess.run([BOARD, "--listen", "127.0.0.1:0", *args],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertRegex(done.stdout + done.stderr, says)
                self.assertNotIn("secret", done.stderr)


if __name__ == "__main__":
    unittest.main()
