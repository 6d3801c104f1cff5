#!/usr/bin/env python3
"""Whether proving spreads over servers: proofs a second of one drovik-board with 2 proving
threads against two drovik-board processes with 1 proving thread each on one PostgreSQL, the
replays handed out in turn as a reverse proxy would. Each layout is sent the same proven replays,
each REPEAT times (every submission is proved: the first is stored, 201, the others are found
stored, 200), by THREADS clients at once; a 503 (the queue full) is sent again. Each round
starts a private PostgreSQL of its own (scripts/private-postgres) for each layout, and the
layouts take turns, so that the machine's other work falls on both alike.

  bench/board_spread.py --board BUILD/src/tools/board/drovik-board --runs FOLDER
                        [--repeat 1] [--rounds 3] [--threads 8]

FOLDER holds good-N.drovik-replay (drovik_make_runs makes them; given a play time, runs that
last, whose proof outweighs its request); every one is sent."""

import argparse
import concurrent.futures
import itertools
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import board_client  # noqa: E402

PRIVATE_POSTGRES = os.path.join(HERE, "..", "scripts", "private-postgres")
LAYOUTS = (("one server, 2 provers", (2,)), ("two servers, 1 prover each", (1, 1)))


def prove_all(boards, replays, threads):
    """Seconds taken to have every replay of `replays` proved, each sent to the next server in
    turn; raises on any answer but 201 or 200 (or 503, sent again)."""
    turn = itertools.cycle(boards)
    jobs = [(next(turn), replay) for replay in replays]

    def send(board, replay):
        while True:
            status, _, body = board_client.request(board.port, "POST", "/api/runs", replay)
            if status in (200, 201):
                return
            if status != 503:
                raise RuntimeError("a submission answered %d: %r" % (status, body[:200]))
            time.sleep(0.01)

    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for future in [pool.submit(send, board, replay) for board, replay in jobs]:
            future.result()
    return time.monotonic() - started


def measure(binary, provers, replays, threads):
    """Proofs a second of servers with `provers` proving threads each on a fresh PostgreSQL."""
    with tempfile.TemporaryDirectory(prefix="drovik-spread-") as work:
        state = os.path.join(work, "postgres")
        subprocess.run([PRIVATE_POSTGRES, "start", state], check=True, capture_output=True)
        boards = []
        try:
            with open(os.path.join(state, "url"), encoding="utf-8") as f:
                url = f.read().strip()
            for n in provers:
                boards.append(board_client.Board(
                    binary, url, extra=["--provers", str(n), "--submissions-per-minute", "0"]))
                boards[-1].start()
            return len(replays) / prove_all(boards, replays, threads)
        finally:
            for board in boards:
                board.stop()
            subprocess.run([PRIVATE_POSTGRES, "stop", state], capture_output=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--board", required=True)
    parser.add_argument("--runs", required=True)
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--threads", type=int, default=8)
    args = parser.parse_args()

    replays = list(board_client.replays_in(args.runs, "good-").values()) * args.repeat
    print("%d submissions, %d clients, %d rounds" % (len(replays), args.threads, args.rounds))
    rates = {name: [] for name, _ in LAYOUTS}
    for round_ in range(args.rounds):
        for name, provers in LAYOUTS:
            rates[name].append(measure(args.board, provers, replays, args.threads))
            print("round %d: %-28s %8.1f proofs/s" % (round_ + 1, name, rates[name][-1]))
    one, two = (statistics.median(rates[name]) for name, _ in LAYOUTS)
    for name, _ in LAYOUTS:
        print("median: %-28s %8.1f proofs/s" % (name, statistics.median(rates[name])))
    print("two servers / one server: %.2f" % (two / one))


if __name__ == "__main__":
    main()
