#!/usr/bin/python3
"""CPU that the browser version costs in headless Chromium: its renderer processes while the page
is idle, and while runs are played (after one run to warm up) with the pointer still and with it
moving as a player's mouse does. A run counts from the pointer lock to its name box (the page sees
the run's end only when the game next yields, at that box, so the result screen's drawing is in);
its steady play leaves out the first 0.4 s and the last 0.3 s. For comparison, bare pages that
only put a 450 x 300 image on a canvas once a step (every 36 ms): from an animation frame; straight
from the timer through an offscreen context; straight from the timer on a low-latency canvas, as
the game does; one with the timers alone; and the low-latency one also putting the image for each
of the same moves, the floor for a run with a moving pointer. Needs the built site
(scripts/web-build).

    /usr/bin/python3 bench/web_cpu.py [runs of each kind, at most 4]
"""

import pathlib
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import web_session  # noqa: E402
from web_session import WebSession, wait_for  # noqa: E402

# The page and its script, in a file of its own: the site is served under the game's policy, which
# runs no inline script.
BARE_PAGE = """<!doctype html><canvas id=c width=450 height=300></canvas>
<script src="bare-MODE.js"></script>"""
BARE_SCRIPT = """
var mode = 'MODE', canvas = document.getElementById('c');
var ctx = mode === 'offscreen'
    ? canvas.transferControlToOffscreen().getContext('2d', {alpha: false})
    : canvas.getContext('2d', {alpha: false, desynchronized: mode === 'low-latency'});
var image = ctx.createImageData(450, 300), n = 0, last = -1e9, queued = false;
function frame() { image.data[(n++ % 135000) * 4] = 255; ctx.putImageData(image, 0, 0); }
// Shown at most once a display frame, as the game does.
function put() { queued = false; last = performance.now(); frame(); }
function show() {
  if (queued) return;
  var wait = last + 16 - performance.now();
  if (wait <= 0) { put(); } else { queued = true; setTimeout(put, Math.ceil(wait)); }
}
function step() {
  if (mode === 'frame') requestAnimationFrame(frame); else if (mode !== 'timers') show();
  setTimeout(step, 36);
}
step();
// With moves, each move changes the picture too.
document.addEventListener('mousemove', function() { if (mode === 'moves') show(); });
"""
BARE_PAGES = {"bare page, put from an animation frame": "frame",
              "bare page, put from the timer, offscreen context": "offscreen",
              "bare page, put from the timer, low-latency canvas": "low-latency",
              "bare page, the timers alone": "timers"}
# The same low-latency page, also putting the image for each move (at most once a display frame),
# under the same moves and page queries as a run with a moving pointer: the floor for such a run.
BARE_MOVES = "moves"
STEADY_AFTER = 0.4
STEADY_BEFORE_END = 0.3

# Resolves once the page shows what `condition` asks, watching for changes in the page itself:
# polling from here would cost the renderer work of its own.
WAIT_IN_PAGE = """const condition = new Function(arguments[0]), done = arguments[1];
if (condition()) return done();
new MutationObserver((_, o) => { if (condition()) { o.disconnect(); done(); } })
    .observe(document.body, {attributes: true, subtree: true, childList: true});"""
BOX_OPEN = "return document.querySelector('dialog[open]') !== null;"


def cpu_seconds(pids):
    """Time on a CPU of every thread of the processes, from the scheduler in nanoseconds: the
    ticks of /proc/PID/stat are too coarse for the few seconds a run lasts."""
    total = 0
    for pid in pids:
        for task in pathlib.Path(f"/proc/{pid}/task").glob("*"):
            try:
                total += int((task / "schedstat").read_text().split()[0])
            except (OSError, ValueError, IndexError):
                continue
    return total / 1e9


def measure(s, action):
    pids = s.renderer_pids()
    cpu0, wall0 = cpu_seconds(pids), time.monotonic()
    action()
    return cpu_seconds(pids) - cpu0, time.monotonic() - wall0


def report(what, cpu, wall):
    print(f"{what}: {cpu:.2f} s CPU in {wall:.1f} s = {100 * cpu / wall:.1f}% of a core")


def move_until(s, x0, y0, done):
    """Moves the pointer to and fro along a row, 50 times a second, asking the page `done` after
    every tenth move."""
    step = 0
    while step % 10 or not done():
        step += 1
        s.mouse("mouseMoved", x0 + (step % 40) * 3 - 60, y0)
        time.sleep(0.02)


def move_until_box(s):
    """Moves the held pointer along the lane until the run's box opens."""
    move_until(s, *s.centre_of("#drovik-field"), lambda: s.js(BOX_OPEN))


def move_for(s, seconds):
    """The same moves and page queries over the middle of a bare page, for `seconds`."""
    end = time.monotonic() + seconds
    move_until(s, 225, 150, lambda: s.js("return false;") or time.monotonic() > end)


def play(s, moving):
    """[(wall, CPU)] of the renderers every 50 ms of one run, from the pointer lock to its box."""
    s.click_menu("Start")
    wait_for("the pointer lock", s.locked)
    pids = s.renderer_pids()
    samples = [(time.monotonic(), cpu_seconds(pids))]
    over = threading.Event()

    def sample():
        while not over.wait(0.05):
            samples.append((time.monotonic(), cpu_seconds(pids)))

    sampler = threading.Thread(target=sample)
    sampler.start()
    if moving:
        move_until_box(s)
    else:
        s.driver.set_script_timeout(120)
        s.driver.execute_async_script(WAIT_IN_PAGE, BOX_OPEN)
    over.set()
    sampler.join()
    samples.append((time.monotonic(), cpu_seconds(pids)))
    s.js("document.querySelector('dialog[open]').close('cancel');")
    wait_for("the box to close", lambda: s.open_dialog() is None)
    return samples


def spans(samples):
    """(CPU, wall) of the whole run and of its steady play."""
    (t0, c0), (t1, c1) = samples[0], samples[-1]
    steady = [(t, c) for t, c in samples if t0 + STEADY_AFTER <= t <= t1 - STEADY_BEFORE_END]
    middle = (0.0, 0.0)
    if len(steady) >= 2:
        middle = (steady[-1][1] - steady[0][1], steady[-1][0] - steady[0][0])
    return (c1 - c0, t1 - t0), middle


def main():
    # Every run must rank to end in a box: 1 + 4 runs fill an empty table of five.
    runs = min(int(sys.argv[1]) if len(sys.argv) > 1 else 4, 4)
    site = pathlib.Path(tempfile.mkdtemp(prefix="drovik-bench-site-"))
    shutil.copytree(web_session.SITE, site, dirs_exist_ok=True)
    for mode in [*BARE_PAGES.values(), BARE_MOVES]:
        (site / f"bare-{mode}.html").write_text(BARE_PAGE.replace("MODE", mode))
        (site / f"bare-{mode}.js").write_text(BARE_SCRIPT.replace("MODE", mode))
    web_session.SITE = site
    try:
        with WebSession() as s:
            for moving in (False, True):
                s.js("localStorage.clear();")
                s.load()
                # The first seconds after loading compile the optimised code.
                time.sleep(5)
                if not moving:
                    report("idle page", *measure(s, lambda: time.sleep(10)))
                play(s, moving)
                whole = [0.0, 0.0]
                steady = [0.0, 0.0]
                for _ in range(runs):
                    run, middle = spans(play(s, moving))
                    whole = [a + b for a, b in zip(whole, run)]
                    steady = [a + b for a, b in zip(steady, middle)]
                kind = f"{runs} runs, pointer " + ("moving 50 times a second" if moving else "still")
                report(kind, *whole)
                report(kind + ", steady play", *steady)
            for what, mode in BARE_PAGES.items():
                s.driver.get(s.url + f"bare-{mode}.html")
                time.sleep(1)
                report(what, *measure(s, lambda: time.sleep(10)))
            for what, mode in (("the timers alone", "timers"),
                               ("low-latency canvas, putting for each move too", BARE_MOVES)):
                s.driver.get(s.url + f"bare-{mode}.html")
                time.sleep(1)
                report(f"bare page, {what}, pointer moving 50 times a second",
                       *measure(s, lambda: move_for(s, 10)))
    finally:
        shutil.rmtree(site, ignore_errors=True)


if __name__ == "__main__":
    main()
