#!/usr/bin/env python3
"""A bounded load on a running drovik-board: THREADS clients at once submit proven replays (each
once, then again), replays the proof refuses, and read the ranking as JSON and as the page, until
COUNT requests are answered or SECONDS have passed. Then checks what a server under load owes:
no 5xx but 503 with Retry-After, the proven ones stored (201) or said busy, the refused ones
refused (422), and every 201's entry there afterwards with the bytes that were sent. Prints the
answers by kind, requests a second, latency percentiles and, given the server's PID, its peak
resident memory.

  bench/board_load.py --port PORT --runs FOLDER [--seconds 10] [--count 2000] [--threads 8]
                      [--pid PID]

FOLDER holds good-N.drovik-replay and bad-N.drovik-replay (drovik_make_runs makes them)."""

import argparse
import collections
import hashlib
import itertools
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import board_client  # noqa: E402

ALLOWED = {"good": {200, 201, 429, 503}, "bad": {422, 429, 503},
           "ranking": {200, 429, 503}, "page": {200, 429, 503}}
KINDS = ("good", "bad", "ranking", "page")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] if ordered else 0.0


def run(port, good, bad, seconds, count, threads):
    """Every answer as (kind, name, status, headers, body, seconds taken)."""
    numbers = itertools.count()
    fresh = iter(sorted(good))
    lock = threading.Lock()
    answers = []
    deadline = time.monotonic() + seconds

    def worker():
        while time.monotonic() < deadline:
            n = next(numbers)
            if n >= count:
                return
            kind = KINDS[n % len(KINDS)]
            name = None
            if kind == "good":
                with lock:
                    name = next(fresh, None)
                # Once each was sent, they go again: the same bytes are the same entry.
                name = name or sorted(good)[n // len(KINDS) % len(good)]
                method, path, body = "POST", "/api/runs", good[name]
            elif kind == "bad":
                name = sorted(bad)[n // len(KINDS) % len(bad)]
                method, path, body = "POST", "/api/runs", bad[name]
            elif kind == "ranking":
                method, path, body = "GET", "/api/runs?limit=50&offset=%d" % (
                    n // len(KINDS) % 3 * 50), None
            else:
                method, path, body = "GET", "/", None
            started = time.monotonic()
            try:
                status, headers, answer = board_client.request(port, method, path, body)
            except OSError as e:
                status, headers, answer = 0, {}, str(e).encode()
            with lock:
                answers.append((kind, name, status, headers, answer, time.monotonic() - started))

    started = time.monotonic()
    pool = [threading.Thread(target=worker) for _ in range(threads)]
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    return answers, time.monotonic() - started


def check(port, good, answers):
    """What is wrong with the answers and the store after them; empty when nothing is."""
    wrong = []
    stored = collections.defaultdict(list)
    for kind, name, status, headers, body, _ in answers:
        if status not in ALLOWED[kind]:
            wrong.append("%s %s: %d %s" % (kind, name or "", status, body[:200]))
        elif status == 503 and not headers.get("retry-after", "").isdigit():
            wrong.append("%s: 503 without Retry-After" % kind)
        elif kind == "good" and status == 201:
            stored[name].append(board_client.entry_of(body))
    for name, entries in stored.items():
        if len(entries) > 1:
            wrong.append("%s stored %d times" % (name, len(entries)))
        entry = entries[0]
        status, _, body = board_client.request(port, "GET", "/api/runs/%s" % entry["id"])
        sha = hashlib.sha256(good[name]).hexdigest()
        if status != 200 or board_client.sha256_of(board_client.entry_of(body)) != sha:
            wrong.append("%s: entry %s not there after its 201 (%d)" % (name, entry["id"], status))
        status, _, body = board_client.request(port, "GET", "/runs/%s.drovik-replay" % entry["id"])
        if status != 200 or body != good[name]:
            wrong.append("%s: entry %s does not give back the bytes sent" % (name, entry["id"]))
    return wrong, len(stored)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--pid", type=int)
    args = parser.parse_args()
    good = board_client.replays_in(args.runs, "good-")
    bad = board_client.replays_in(args.runs, "bad-")
    if not good or not bad:
        sys.exit("board_load: no good-N and bad-N replays in %s" % args.runs)

    answers, took = run(args.port, good, bad, args.seconds, args.count, args.threads)
    wrong, stored = check(args.port, good, answers)
    print("%d requests in %.1f s from %d clients: %.0f a second; %d proven runs stored" %
          (len(answers), took, args.threads, len(answers) / took, stored))
    for kind in KINDS:
        mine = [a for a in answers if a[0] == kind]
        statuses = collections.Counter(a[2] for a in mine)
        times = [a[5] * 1000 for a in mine]
        print("  %-8s %5d  p50 %6.1f ms  p99 %6.1f ms  %s" % (
            kind, len(mine), percentile(times, 0.5), percentile(times, 0.99),
            ", ".join("%d: %d" % s for s in sorted(statuses.items()))))
    if args.pid:
        print("server's peak resident memory: %.1f MiB" %
              (board_client.peak_rss_kib(args.pid) / 1024))
    for line in wrong[:20]:
        print("WRONG: " + line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
