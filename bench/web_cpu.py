#!/usr/bin/python3
"""CPU that the browser version's page costs in headless Chromium: its renderer processes while
the page is idle, and while runs are played (the pointer moving along the lane 50 times a second,
as a player's mouse does). Needs the built site (scripts/web-build).

    /usr/bin/python3 bench/web_cpu.py [runs]
"""

import os
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from web_session import WebSession, wait_for  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total / TICK


def measure(s, action):
    pids = s.renderer_pids()
    cpu0, wall0 = cpu_seconds(pids), time.monotonic()
    action()
    return cpu_seconds(pids) - cpu0, time.monotonic() - wall0


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    with WebSession() as s:
        s.js("localStorage.clear();")
        s.load()
        time.sleep(1)
        cpu, wall = measure(s, lambda: time.sleep(10))
        print(f"idle: {cpu:.2f} s CPU in {wall:.1f} s = {100 * cpu / wall:.1f}% of a core")
        total_cpu = total_wall = 0.0
        for _ in range(runs):
            s.click_menu("Start")
            wait_for("the pointer lock", s.locked)
            cpu, wall = measure(s, s.play_until_over)
            total_cpu += cpu
            total_wall += wall
            s.js("document.querySelector('dialog[open]').close('cancel');")
            wait_for("the box to close", lambda: s.open_dialog() is None)
        print(f"runs: {runs}, {total_cpu:.2f} s CPU in {total_wall:.1f} s = "
              f"{100 * total_cpu / total_wall:.1f}% of a core")


if __name__ == "__main__":
    main()
