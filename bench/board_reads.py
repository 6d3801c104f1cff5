#!/usr/bin/env python3
"""Ranking reads on a drovik-board holding ENTRIES entries: GET /api/runs (the first page, as JSON)
and GET / (the ranking page), each for SECONDS under wrk with CONNECTIONS connections kept
open. The server runs on one core (taskset -c 0) and wrk on another (taskset -c 1), so the
figures are one core's. Prints reads a second and the latency percentiles wrk measures.

  bench/board_reads.py --board BUILD/src/tools/board/drovik-board
                       --fill BUILD/bench/drovik_board_fill --db sqlite:/tmp/reads.sqlite3
                       [--entries 100000] [--seconds 10] [--connections 4]

The store is filled once (drovik_board_fill adds what is missing); a postgresql:// URL works the
same (scripts/private-postgres starts one)."""

import argparse
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import board_client  # noqa: E402

PATHS = ("/api/runs", "/")


def wrk(port, path, seconds, connections):
    """(requests a second, {percentile: milliseconds}, non-2xx answers) of one wrk run."""
    command = ["wrk", "-t1", "-c%d" % connections, "-d%ds" % seconds, "--latency",
               "http://127.0.0.1:%d%s" % (port, path)]
    if shutil.which("taskset"):
        command = ["taskset", "-c", "1"] + command
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    units = {"us": 0.001, "ms": 1.0, "s": 1000.0}
    latency = {p: float(v) * units[u] for p, v, u in
               re.findall(r"^\s+(\d+)%\s+([\d.]+)(us|ms|s)\s*$", out, re.M)}
    bad = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", out)
    return rate, latency, int(bad.group(1)) if bad else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--board", required=True)
    parser.add_argument("--fill", required=True)
    parser.add_argument("--db", required=True)
    parser.add_argument("--entries", type=int, default=100000)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--connections", type=int, default=4)
    args = parser.parse_args()

    filled = subprocess.run([args.fill, args.db, str(args.entries)], check=True,
                            capture_output=True, text=True).stdout.strip()
    print("store: %s (%s)" % (args.db, filled))
    pinned = ["taskset", "-c", "0"] if shutil.which("taskset") else []
    board = board_client.Board(args.board, args.db, extra=["--provers", "1"], prefix=pinned)
    board.start()
    try:
        print("%-10s %10s %8s %8s %8s %8s" %
              ("path", "reads/s", "p50 ms", "p90 ms", "p99 ms", "non-2xx"))
        for path in PATHS:
            rate, latency, bad = wrk(board.port, path, args.seconds, args.connections)
            print("%-10s %10.0f %8.2f %8.2f %8.2f %8d" % (
                path, rate, latency.get("50", 0), latency.get("90", 0), latency.get("99", 0), bad))
        print("server's peak resident memory: %.1f MiB" % (board.peak_rss_kib() / 1024))
    finally:
        board.stop()


if __name__ == "__main__":
    main()
