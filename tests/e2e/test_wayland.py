"""The built game in a headless Wayland compositor (sway): through Xwayland, as it starts by
default on a Wayland session, and on Qt's Wayland plugin when the player asks for it. Either way
a run holds the pointer on the lane through hard pushes, also after a visit to another workspace,
and shows an opaque black playfield."""

import os
import unittest

from harness import FIELD, NAME_DIALOG, wait_for
from wayland_harness import BACKGROUND, Compositor, field_rect

BLACK = (0, 0, 0)
# Pushes far past every edge and corner of the screen.
PUSHES = [(-3000, 0), (3000, 0), (0, -3000), (0, 3000),
          (-3000, -3000), (3000, -3000), (3000, 3000), (-3000, 3000)]
CASES = [  # what the player set, the window's shell then
    ("default", {}, "xwayland"),
    ("wayland-plugin", {"QT_QPA_PLATFORM": "wayland"}, "xdg_shell"),
]


def lane(window):
    """The lane's columns and row on the output, worked out as the game does from the outer
    frame it measures (the menu bar's top plus 300 and a border, less its distance above the
    bottom): from 2 pixels in from the playfield's left to its last column but one."""
    left, top, _, _ = window["rect"]
    return left + 2, left + FIELD[0] - 1, top + FIELD[1] - 40


def start_caption_dark(shot, window):
    """Whether the menu bar's first item, Start, is drawn enabled (dark letters)."""
    left, top, _, height = window["rect"]
    bar = height - FIELD[1]
    return any(sum(shot.pixel(x, y)) < 300
               for y in range(top, top + bar) for x in range(left, left + 40))


@unittest.skipUnless(os.geteuid() == 0, "the compositor's namespaces and its user need root")
class WaylandRunTest(unittest.TestCase):
    def test_a_run_holds_the_pointer_on_the_lane_over_an_opaque_playfield(self):
        for name, env, shell in CASES:
            with self.subTest(name), Compositor(f"wayland-{name}") as c:
                try:
                    self.play_and_push(c, env, shell)
                except BaseException:
                    c.screenshot("failure")
                    print(c.game_output())
                    raise

    def play_and_push(self, c, env, shell):
        game, window = c.start_game(env)
        self.assertEqual(window["shell"], shell)
        field = field_rect(window)
        lane_left, lane_right, row = lane(window)

        # The screenshots show the cursor: outside the window it is seen.
        frame_left, frame_top, _, _ = window["frame"]
        c.pointer.move_to(frame_left - 100, frame_top - 50)
        self.assertTrue(c.screenshot().differing_outside(window["frame"], BACKGROUND))

        left, top, _, _ = window["rect"]
        c.pointer.move_to(left + 15, top + 8)  # Start
        c.pointer.click()
        # Obstacles need over a second to fall to the lane: what follows runs while the run
        # lasts, so it wastes no time.
        if shell == "xwayland":
            wait_for("the pointer on the lane", lambda: c.x_pointer()[1] == row)
        else:
            wait_for("the run", lambda: not start_caption_dark(c.screenshot(), window))
        # The player goes to another workspace and comes back: the compositor lets the pointer go
        # while the window is off the screen, and the pushes below find it held again.
        c.swaymsg("workspace", "2")
        c.swaymsg("workspace", "1")
        for push in PUSHES:
            c.pointer.move_by(*push)
            if shell == "xwayland":
                x, y = c.x_pointer()
                self.assertEqual(y, row, push)
                self.assertTrue(lane_left <= x <= lane_right, (push, x))
        shot = c.screenshot("pushed")
        stray = shot.differing_outside(window["frame"], BACKGROUND)
        self.assertFalse(stray, f"a cursor outside the window, at {stray[:3]}")
        self.assertEqual(shot.count(field, BACKGROUND), 0, "the desktop shows through")
        self.assertGreater(shot.count(field, BLACK), 0.9 * FIELD[0] * FIELD[1])

        # Held still, the pointer is reached by an obstacle and the run ends; an empty table
        # ranks any score, so the name is asked for, and the game goes on.
        wait_for("the end of the run", lambda: c.window(NAME_DIALOG), timeout=60)
        c.type_text("Tester", then_key="Return")
        wait_for("the name dialog to close", lambda: not c.window(NAME_DIALOG))
        self.assertIsNone(game.poll(), "the game goes on after a run")

        # Escape ends the game after the result, which ranks again.
        c.key("Escape")
        wait_for("the name dialog", lambda: c.window(NAME_DIALOG))
        c.type_text("Tester", then_key="Return")
        wait_for("the game to end", lambda: game.poll() is not None)
        self.assertEqual(game.returncode, 0, c.game_output())


if __name__ == "__main__":
    unittest.main()
