"""A drovik-board process for tests and benchmarks, and what reading its answers takes: started on
a free loopback port with a database of its own, waited for until /healthz answers, stopped or
killed. Also used by bench/board_load.py and bench/board_reads, which run by hand as well."""

import http.client
import json
import os
import signal
import socket
import subprocess
import time


def free_port():
    """A loopback port nothing listens on at this moment."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(port, method, path, body=None, timeout=60, headers=None):
    """(status, headers as a dict with lower-case names, body bytes) of one request."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        sent = dict(headers or {})
        if body is not None:
            sent.setdefault("Content-Type", "application/octet-stream")
        connection.request(method, path, body=body, headers=sent)
        response = connection.getresponse()
        return (response.status, {k.lower(): v for k, v in response.getheaders()},
                response.read())
    finally:
        connection.close()


def entries_of(body):
    """The entries of a GET /api/runs answer: a list, or an object that holds one."""
    answer = json.loads(body)
    if isinstance(answer, list):
        return answer
    for key in ("runs", "entries", "ranking"):
        if isinstance(answer.get(key), list):
            return answer[key]
    raise ValueError("no list of entries in %r" % body[:200])


def whole_ranking(port, page=100):
    """Every entry of the ranking, best first, read a page at a time."""
    entries = []
    while True:
        status, _, body = request(port, "GET", "/api/runs?limit=%d&offset=%d" % (page, len(entries)))
        if status != 200:
            raise RuntimeError("GET /api/runs answered %d: %r" % (status, body[:200]))
        more = entries_of(body)
        entries += more
        if len(more) < page:
            return entries


def entry_of(body):
    """The entry of a 200 or 201 answer to a submission, or of GET /api/runs/{id}."""
    answer = json.loads(body)
    return answer.get("entry", answer) if isinstance(answer, dict) else answer


def sha256_of(entry):
    for key in ("sha256", "replaySha256", "replay_sha256"):
        if key in entry:
            return entry[key]
    raise KeyError("no SHA-256 in %r" % entry)


class Board:
    """One drovik-board process on `database` ("sqlite:PATH" or a PostgreSQL URL)."""

    def __init__(self, binary, database, extra=(), log=None, prefix=()):
        """`prefix`: a command that runs the server (taskset -c 0, say)."""
        self.binary = binary
        self.prefix = list(prefix)
        self.database = database
        self.extra = list(extra)
        self.log = log
        self.port = None
        self.process = None

    def start(self, wait=60):
        self.port = free_port()
        out = open(self.log, "ab") if self.log else subprocess.DEVNULL
        self.process = subprocess.Popen(
            self.prefix + [self.binary, "--db", self.database, "--listen", "127.0.0.1:%d" % self.port]
            + self.extra, stdout=out, stderr=subprocess.STDOUT)
        if self.log:
            out.close()
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("drovik-board ended with %d at start" % self.process.returncode)
            try:
                if request(self.port, "GET", "/healthz", timeout=2)[0] == 200:
                    return self
            except OSError:
                pass
            time.sleep(0.05)
        raise RuntimeError("drovik-board did not answer /healthz in %d s" % wait)

    def peak_rss_kib(self):
        return peak_rss_kib(self.process.pid)

    def kill(self):
        """SIGKILL: no chance to finish anything."""
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(timeout=30)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.kill()
        return self.process.returncode if self.process else None


def peak_rss_kib(pid):
    """The most resident memory process `pid` has had, from the kernel's own count."""
    with open("/proc/%d/status" % pid, encoding="ascii") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def replays_in(folder, prefix):
    """{name: bytes} of the replays in `folder` whose names start with `prefix`."""
    found = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith(prefix) and name.endswith(".drovik-replay"):
            with open(os.path.join(folder, name), "rb") as f:
                found[name] = f.read()
    return found
