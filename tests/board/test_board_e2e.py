"""drovik-board as an operator runs it: the built program on an SQLite file in a temporary folder,
on a free loopback port. A recorded replay is submitted and seen on the page and in the JSON, its
bytes come back identical, a copy with its score raised and copies with their recorded input
changed are refused with what the proof found and stored nowhere, the same bytes again are the
same entry; the entry outlives a SIGTERM and a new start; the command line's exit statuses.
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
import struct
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


# The streams after the header are range-coded (src/replay/range_encoder.cpp): each byte bit by
# bit, high bit first, with an 11-bit probability per bit learnt from the bytes that followed the
# byte before. Coded here again so that an edited recording is a well-formed file.
TOP = 1 << 24


def fresh_models():
    return [[1024] * 256 for _ in range(256)]


def range_decode(coded, length):
    if coded[0] != 0:
        raise ValueError("the coded streams do not start with the coder's 0")
    code, at, span = int.from_bytes(coded[1:5], "big"), 5, 0xFFFFFFFF
    models, out, before = fresh_models(), bytearray(), 0
    for _ in range(length):
        model, node = models[before], 1
        while node < 256:
            p = model[node]
            bound = (span >> 11) * p
            if code < bound:
                span, bit, model[node] = bound, 0, p + ((2048 - p) >> 5)
            else:
                code, span, bit, model[node] = code - bound, span - bound, 1, p - (p >> 5)
            while span < TOP:
                span = (span << 8) & 0xFFFFFFFF
                code = ((code << 8) | coded[at]) & 0xFFFFFFFF
                at += 1
            node = node * 2 + bit
        before = node - 256
        out.append(before)
    if at != len(coded):
        raise ValueError("bytes after the coded streams")
    return bytes(out)


def range_encode(data):
    out = bytearray()
    low, span, cache, waiting = 0, 0xFFFFFFFF, 0, 1

    def shift_low():
        nonlocal low, cache, waiting
        if (low & 0xFFFFFFFF) < 0xFF000000 or low >> 32:
            carry, byte = low >> 32, cache
            while waiting:
                out.append((byte + carry) & 0xFF)
                byte, waiting = 0xFF, waiting - 1
            cache = (low >> 24) & 0xFF
        waiting += 1
        low = (low & 0x00FFFFFF) << 8

    models, before = fresh_models(), 0
    for byte in data:
        model, node = models[before], 1
        for shift in range(7, -1, -1):
            bit, p = (byte >> shift) & 1, model[node]
            bound = (span >> 11) * p
            if bit == 0:
                span, model[node] = bound, p + ((2048 - p) >> 5)
            else:
                low, span, model[node] = low + bound, span - bound, p - (p >> 5)
            while span < TOP:
                span = (span << 8) & 0xFFFFFFFF
                shift_low()
            node = node * 2 + bit
        before = byte
    for _ in range(5):
        shift_low()
    return bytes(out)


def zigzag(value):
    return encode_varint((value << 1) ^ (value >> 63))


def signed(data, at):
    value, at = varint(data, at)
    return (value >> 1) ^ -(value & 1), at


def read_events(section):
    """The events stream as (pumps since the last event, kind, fields): a pointer move's fields
    are its buttons, shift, x and y, each move coded against the one before."""
    count, at = varint(section, 0)
    events, buttons, shift, x, y = [], 0, 0, 0.0, 0.0
    for _ in range(count):
        step, at = varint(section, at)
        tag = section[at]
        at += 1
        kind = tag & 0x07
        if kind == 0:
            if tag & 0x08:
                buttons, at = signed(section, at)
                shift, at = signed(section, at)
            if tag & 0x10:
                x, at = struct.unpack_from("<f", section, at)[0], at + 4
            else:
                dx, at = signed(section, at)
                x = float(int(x) + dx)
            if tag & 0x20:
                y, at = struct.unpack_from("<f", section, at)[0], at + 4
            elif not tag & 0x40:
                dy, at = signed(section, at)
                y = float(int(y) + dy)
            events.append((step, kind, (buttons, shift, x, y)))
        elif kind == 1:
            key, at = signed(section, at)
            key_shift, at = signed(section, at)
            events.append((step, kind, (key, key_shift)))
        elif kind == 2:
            command, at = varint(section, at)
            events.append((step, kind, (command,)))
        else:
            events.append((step, kind, ()))
    if at != len(section):
        raise ValueError("bytes after the events")
    return events


def write_events(events):
    """The events stream again; only whole-pixel moves, as every recorded one is."""
    out = bytearray(encode_varint(len(events)))
    basis = (0, 0, 0.0, 0.0)
    for step, kind, fields in events:
        out += encode_varint(step)
        if kind == 0:
            buttons, shift, x, y = fields
            assert x == int(x) and y == int(y), fields
            tag = (0x08 if (buttons, shift) != basis[:2] else 0) | (0x40 if y == basis[3] else 0)
            out.append(tag)
            if tag & 0x08:
                out += zigzag(buttons) + zigzag(shift)
            out += zigzag(int(x) - int(basis[2]))
            if not tag & 0x40:
                out += zigzag(int(y) - int(basis[3]))
            basis = fields
        else:
            out.append(kind)
            if kind == 1:
                out += zigzag(fields[0]) + zigzag(fields[1])
            elif kind == 2:
                out += encode_varint(fields[0])
    return bytes(out)


def with_events_edited(replay, edit):
    """The replay with its recorded events replaced by edit(events), everything else, the claimed
    result included, as it was: the header's six fields (the score a number, the rest texts), the
    streams' length, then the coded streams, of which the events are the second section."""
    at = 9
    for field in range(6):
        length, at = varint(replay, at)
        at += 0 if field == 1 else length
    length, coded_at = varint(replay, at)
    streams = range_decode(replay[coded_at:], length)
    sections, cursor = [], 0
    while cursor < len(streams):
        size, cursor = varint(streams, cursor)
        sections.append(streams[cursor:cursor + size])
        cursor += size
    events = read_events(sections[1])
    assert write_events(events) == sections[1], "the events do not code back to their bytes"
    sections[1] = write_events(edit(events))
    streams = b"".join(encode_varint(len(s)) + s for s in sections)
    return replay[:at] + encode_varint(len(streams)) + range_encode(streams)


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

        # The claim left as recorded, the input under it changed: the server plays the edited
        # input and says how its run ends. The file re-coded untouched is the same bytes, so each
        # edit below is a well-formed file that differs only in its events.
        self.assertEqual(with_events_edited(replay, list), replay)

        def mirrored(events):
            """Every pointer move to the other side of the recorded sweep, on the lane still, so
            that each position is one the game could have received."""
            xs = [fields[2] for _, kind, fields in events if kind == 0]
            return [(step, kind, fields if kind else (*fields[:2], min(xs) + max(xs) - fields[2],
                                                      fields[3]))
                    for step, kind, fields in events]

        def delayed(events):
            """The input from the middle on, 50 pumps later than recorded."""
            half = len(events) // 2
            step, kind, fields = events[half]
            return events[:half] + [(step + 50, kind, fields)] + events[half + 1:]

        edits = [
            (mirrored, "it holds no finished run: the recording ends before the run does"),
            (delayed, "the replay does not prove what it claims: "
                      "the run ends before its recorded input does"),
        ]
        for edit, says in edits:
            with self.subTest(edit.__name__):
                edited = with_events_edited(replay, edit)
                self.assertNotEqual(edited, replay)
                status, _, body = board.request("/api/runs", edited)
                self.assertEqual(status, 422, body)
                self.assertEqual(json.loads(body)["error"], says)
        # Refused, none of them is stored: the ranking still holds the one proven run.
        self.assertEqual(json.loads(board.request("/api/runs")[2])["runs"], [entry])
        self.assertEqual(board.request("/runs/%d.drovik-replay" % (entry["id"] + 1))[0], 404)
        self.assertEqual(board.request("/")[2].decode("utf-8").count("<tr><td"), 1)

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
        self.assertIn('drovik_board_refusals_total{reason="not_proven"} 2\n', metrics)
        self.assertIn('drovik_board_refusals_total{reason="unfinished"} 1\n', metrics)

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
