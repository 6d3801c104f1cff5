"""The score file as players and their systems treat it, with the real game: two games ending
together, a FIFO where the file should be, a file the player cannot read, and a data folder whose
name is not UTF-8."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import NAME_DIALOG, SCORES, Session, read_table, session, wait_for

APP_TITLE = "^Drovik$"


def names(path):
    status, table = read_table(path)
    assert status == 0, status
    return sorted(entry["name"] for entry in table if entry["score"] > 0)


def boxes(s):
    """The visible windows titled like the game's boxes, the game's own window left out."""
    return [w for w in s.xdotool("search", "--onlyvisible", "--name", APP_TITLE).split()
            if w != s.window]


def close_box(s, box):
    s.xdotool("windowactivate", "--sync", box)
    s.key("Return")
    wait_for("the box to close", lambda: box not in boxes(s))


def play_to_the_name_dialog(s):
    s.start_run()
    return wait_for("the name dialog", lambda: s.find_window(NAME_DIALOG), timeout=90)


def name_and_exit(s, name):
    s.answer_name_dialog(name)
    wait_for("the save", lambda: os.path.exists(s.score_file))
    s.move_pointer(*s.menu_item_at(2))  # Exit
    s.xdotool("click", "1")
    return s.wait_exit()


class ScoreFileTest(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.mkdtemp(prefix="drovik-e2e-data-")
        self.addCleanup(shutil.rmtree, self.data, True)

    def test_two_games_ending_together_keep_both_names(self):
        with session("together-a", data_home=self.data) as a, \
                session("together-b", data_home=self.data) as b:
            # Both loaded the same empty table; both runs rank first in it.
            play_to_the_name_dialog(a)
            play_to_the_name_dialog(b)
            self.assertEqual(name_and_exit(a, "Ann"), 0)
            self.assertEqual(name_and_exit(b, "Bob"), 0)
            self.assertEqual(names(a.score_file), ["Ann", "Bob"])

    def test_a_fifo_is_reported_and_the_game_goes_on(self):
        fifo = os.path.join(self.data, "drovik", "drovik21.ini")
        os.makedirs(os.path.dirname(fifo))
        os.mkfifo(fifo)
        with session("fifo", data_home=self.data) as s:
            box = wait_for("the read failure's box", lambda: (boxes(s) or [None])[0])
            s.screenshot("read-failure")
            close_box(s, box)
            s.wait_for_title()
            # The window answers: Ver. opens its box.
            s.move_pointer(*s.menu_item_at(3))
            s.xdotool("click", "1")
            wait_for("the version box", lambda: s.find_window("^Drovik Version$"))
            s.key("Return")
        self.assertTrue(os.path.exists(fifo) and not os.path.isfile(fifo))
        result = subprocess.run([SCORES, "--file", fifo], capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(result.returncode, 74, result.stderr)

    def test_a_file_the_player_cannot_read_is_left_byte_for_byte(self):
        # A table saved by an earlier game, then made unreadable for the player.
        with session("unreadable-first", data_home=self.data) as s:
            play_to_the_name_dialog(s)
            self.assertEqual(name_and_exit(s, "Kept"), 0)
        path = os.path.join(self.data, "drovik", "drovik21.ini")
        with open(path, "rb") as f:
            before = f.read()
        player = Unprivileged.make(self)
        os.chmod(path, 0o600)  # the owner's only: root here, and the player is someone else
        player.open_folder(self.data)
        with session("unreadable", data_home=self.data, as_user=player.uid) as s:
            box = wait_for("the read failure's box", lambda: (boxes(s) or [None])[0])
            close_box(s, box)
            play_to_the_name_dialog(s)
            s.answer_name_dialog("Lost")
            # The save is skipped, and that is said once.
            box = wait_for("the skipped save's box", lambda: (boxes(s) or [None])[0], timeout=30)
            s.screenshot("save-skipped")
            close_box(s, box)
            # Nor can the player write in root's replays folder: the lost replay is said once too.
            box = wait_for("the lost replay's box", lambda: (boxes(s) or [None])[0], timeout=30)
            close_box(s, box)
            # Said once: the next run's save is skipped, and its replay lost, without another box
            # (a save that failed for another reason would say so every time).
            play_to_the_name_dialog(s)
            s.answer_name_dialog("Lost again")
            time.sleep(1.5)  # long enough for a box to show, were one coming
            self.assertEqual(boxes(s), [])
            s.move_pointer(*s.menu_item_at(2))
            s.xdotool("click", "1")
            self.assertEqual(s.wait_exit(), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_a_data_folder_whose_name_is_not_utf8_is_read_and_extended_in_place(self):
        data = os.fsdecode(os.fsencode(self.data) + b"/d\xff\xfe")
        path = os.path.join(data, "drovik", "drovik21.ini")
        for name in ("First", "Second"):
            with session("not-utf8-" + name.lower(), data_home=data) as s:
                play_to_the_name_dialog(s)
                self.assertEqual(name_and_exit(s, name), 0)
                self.assertEqual(boxes(s), [])
        self.assertEqual(names(path), ["First", "Second"])
        # drovik-scores finds the same file from the same environment.
        env = dict(os.environ, XDG_DATA_HOME=data)
        result = subprocess.run([SCORES, "--json"], capture_output=True, env=env, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        listed = sorted(e["name"] for e in json.loads(result.stdout) if e["score"] > 0)
        self.assertEqual(listed, ["First", "Second"])


class Unprivileged:
    """A player who is not root, for the files root can always read: the game runs as nobody."""

    def __init__(self, uid):
        self.uid = uid

    @staticmethod
    def make(test):
        if os.geteuid() != 0:
            # Not root: this user cannot read a file of mode 000 either.
            return Unprivileged(None)
        if shutil.which("setpriv") is None:
            test.skipTest("setpriv is needed to run the game as another user")
        return Unprivileged(65534)

    def open_folder(self, data):
        if self.uid is None:
            path = os.path.join(data, "drovik", "drovik21.ini")
            os.chmod(path, 0o000)
            return
        # The player may enter the folders and create files there, but not read root's file.
        for folder in (data, os.path.join(data, "drovik")):
            os.chmod(folder, 0o777)


if __name__ == "__main__":
    unittest.main()
