"""Both programs' command lines from one table: how each ends, what it prints where, and that none
of these opens the game's window (each ends within seconds; a window would wait for the player).

ctest runs the table on the Linux build, in a private X server. scripts/windows-test runs the rows
that apply to drovik.exe under Wine:

    python3 tests/e2e/test_command_line.py --wine build-win64/drovik.exe
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from harness import Session, wait_for

GAME = os.environ.get("DROVIK_BINARY", "drovik")
SCORES = os.environ.get("DROVIK_SCORES_BINARY", "drovik-scores")
VERSION = os.environ.get("DROVIK_VERSION", r"\d+\.\d+\.\d+")
NBSP = "\u00a0"
USAGE_ERROR = r"drovik: {}\nUsage: drovik\n(?:.*\n)*Try 'drovik --help' for more\.\n"


class Case:
    def __init__(self, what, program, args, status, out="", err="", display="x", box=None,
                 env=None, wine=False):
        """out, err: regular expressions for the whole of standard output and error; display:
        "x" the private X server, "dead-x" an X display no server answers, "dead-wayland" a
        Wayland display no compositor listens at; box: the title of a message box to answer;
        wine: drovik.exe runs the row too."""
        self.what, self.program, self.args, self.status = what, program, args, status
        self.out, self.err, self.display, self.box = out, err, display, box
        self.env, self.wine = env or {}, wine


CASES = [
    Case("help", GAME, ["--help"], 0,
         out=r"Usage: drovik\n(?:.*\n)*  --replay FILE .*\n(?:.*\n)*", wine=True),
    Case("version", GAME, ["--version"], 0, out=rf"drovik {VERSION}\nrules 2\.00\n", wine=True),
    Case("unknown option", GAME, ["--bogus"], 64,
         err=USAGE_ERROR.format(re.escape("unknown option '--bogus'")), wine=True),
    Case("replay without a file", GAME, ["--replay"], 64,
         err=USAGE_ERROR.format("--replay needs a FILE"), wine=True),
    # Not under Wine: in a bare X server its box does not always take the keyboard, and a box
    # focused from outside made Wine fail as it closed. The same code refuses the file on both.
    Case("replay of a missing file", GAME, ["--replay", "/nonexistent/run.drovik-replay"], 66,
         box="Drovik Replay"),
    Case("an X display with no server", GAME, [], 1, display="dead-x",
         err=r"drovik: cannot open the X display :\d+; start the game from a desktop session\n"),
    Case("a Wayland display with no compositor", GAME, [], 1, display="dead-wayland",
         env={"QT_QPA_PLATFORM": "wayland"},
         err=r"drovik: cannot open the Wayland display nosuch; [^\n]*\n"),
    Case("scores help", SCORES, ["--help"], 0, out=r"Usage: drovik-scores (?:.*\n)+"),
    Case("scores version", SCORES, ["--version"], 0, out=rf"drovik-scores {VERSION}\n"),
    Case("scores unknown option", SCORES, ["--bogus"], 64,
         err=r"drovik-scores: unknown option '--bogus'\nUsage: (?:.*\n)+"),
    Case("a code pasted with no-break spaces", SCORES,
         ["verify", "4321", f"Password{NBSP}:{NBSP}{NBSP}{{bare}}{NBSP}"], 0,
         out=r"the code matches score 4321\n"),
    Case("a code pasted with a thin space and a byte order mark", SCORES,
         ["verify", "4321", "\ufeff{code}\u202f"], 0, out=r"the code matches score 4321\n"),
]


def dead_x_display():
    """An X display number no server answers at."""
    number = 99
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


class _XServerOnly(Session):
    """The private X server of an end-to-end session, with no game started in it."""

    def start_game(self):
        pass


class CommandLineTest(unittest.TestCase):
    launcher = []  # what runs the program: nothing natively, Wine for drovik.exe
    game = GAME

    def setUp(self):
        self.x = _XServerOnly("command-line")
        self.x.__enter__()
        self.addCleanup(self.x.__exit__, None, None, None)
        code = subprocess.run([SCORES, "code", "4321"], capture_output=True, text=True,
                              timeout=30).stdout.rstrip("\n")
        self.codes = {"code": code, "bare": code.strip()}

    def environment(self, case):
        env = dict(self.x.env)
        runtime = os.path.join(self.x.temp, "runtime")
        if case.display == "dead-x":
            env["DISPLAY"] = dead_x_display()
        elif case.display == "dead-wayland":
            env.pop("DISPLAY", None)
            env.update(WAYLAND_DISPLAY="nosuch", XDG_RUNTIME_DIR=runtime)
        env.update(case.env)
        if "LSAN_OPTIONS" in env:  # its report of suppressed leaks is not the program's output
            env["LSAN_OPTIONS"] += ":print_suppressions=0"
        return env

    def run_case(self, case):
        program = self.game if case.program == GAME else case.program
        args = [arg.format(**self.codes) for arg in case.args]
        started = time.monotonic()
        process = subprocess.Popen([*self.launcher, program, *args], env=self.environment(case),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if case.box:
            box = wait_for(f"the box {case.box}", lambda: self.x.find_window(f"^{case.box}$"),
                           timeout=10)
            self.assertIsNone(self.x.find_window("^Drovik$"), "the game's window opened")

            # A box just mapped may not have the keyboard yet: Return is pressed once the box
            # has it, and again while the program has not gone. The box is never focused from
            # here: Wine's own window management must see it as the player would.
            try:
                wait_for("the box's keyboard focus",
                         lambda: self.x.xdotool("getwindowfocus").strip() == box, timeout=5)
            except AssertionError:
                pass  # a window system that does not say: Return is pressed all the same

            def answered():
                if process.poll() is not None:
                    return True
                self.x.key("Return")
                return False

            wait_for("the box answered", answered, timeout=10, interval=1.0)
        try:
            out, err = process.communicate(timeout=15)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            self.fail(f"still running after {time.monotonic() - started:.1f} s "
                      f"(a window?): {out!r} {err!r}")
        print(f"{case.what}: exit {process.returncode} in {time.monotonic() - started:.2f} s")
        self.assertEqual(process.returncode, case.status, f"{out!r} {err!r}")
        self.assertRegex(out, re.compile(f"^{case.out}$", re.DOTALL)) if case.out else \
            self.assertEqual(out, "")
        self.assertRegex(err, re.compile(f"^{case.err}$")) if case.err else \
            self.assertEqual(err, "")

    def test_each_command_line_ends_as_the_manual_says(self):
        for case in CASES:
            if self.launcher and not case.wine:
                continue
            with self.subTest(case.what):
                self.run_case(case)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--wine":
        CommandLineTest.launcher = [os.environ.get("WINE64", "wine64")]
        CommandLineTest.game = os.path.realpath(sys.argv[2])
        del sys.argv[1:]
    unittest.main()
