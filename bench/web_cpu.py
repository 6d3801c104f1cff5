#!/usr/bin/python3
"""CPU that the browser version costs in headless Chromium: its renderer processes while the page
is idle, while runs are played (after one run to warm up) with the pointer still and with it
moving as a player's mouse does, and, for comparison, for a bare page
that only puts a 450 x 300 image on a canvas once a step (every 36 ms, from an animation frame).
Needs the built site (scripts/web-build).

    /usr/bin/python3 bench/web_cpu.py [runs of each kind, at most 2]
"""

import os
import pathlib
import shutil
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import web_session  # noqa: E402
from web_session import WebSession, wait_for  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
BARE_PAGE = """<!doctype html><canvas id=c width=450 height=300></canvas><script>
var ctx = document.getElementById('c').getContext('2d', {alpha: false});
var image = ctx.createImageData(450, 300), n = 0;
function frame() { image.data[(n++ % 135000) * 4] = 255; ctx.putImageData(image, 0, 0); }
function step() { requestAnimationFrame(frame); setTimeout(step, 36); }
step();
</script>"""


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


def report(what, cpu, wall):
    print(f"{what}: {cpu:.2f} s CPU in {wall:.1f} s = {100 * cpu / wall:.1f}% of a core")


def play(s, moving):
    s.click_menu("Start")
    wait_for("the pointer lock", s.locked)
    if moving:
        result = measure(s, s.play_until_over)
    else:
        result = measure(s, lambda: wait_for("the run's end", s.open_dialog, 120, 0.5))
    s.js("document.querySelector('dialog[open]').close('cancel');")
    wait_for("the box to close", lambda: s.open_dialog() is None)
    return result


def main():
    # Every run must rank to end in a box: 1 + 2 runs fill a table of five.
    runs = min(int(sys.argv[1]) if len(sys.argv) > 1 else 2, 2)
    site = pathlib.Path(tempfile.mkdtemp(prefix="drovik-bench-site-"))
    shutil.copytree(web_session.SITE, site, dirs_exist_ok=True)
    (site / "bare.html").write_text(BARE_PAGE)
    web_session.SITE = site
    try:
        with WebSession() as s:
            s.js("localStorage.clear();")
            s.load()
            # The first seconds after loading compile the optimised code.
            time.sleep(5)
            report("idle page", *measure(s, lambda: time.sleep(10)))
            play(s, False)
            for moving in (False, True):
                total_cpu = total_wall = 0.0
                for _ in range(runs):
                    cpu, wall = play(s, moving)
                    total_cpu += cpu
                    total_wall += wall
                report(f"{runs} runs, pointer " + ("moving 50 times a second" if moving else "still"),
                       total_cpu, total_wall)
            s.driver.get(s.url + "bare.html")
            time.sleep(1)
            report("bare canvas page", *measure(s, lambda: time.sleep(10)))
    finally:
        shutil.rmtree(site, ignore_errors=True)


if __name__ == "__main__":
    main()
