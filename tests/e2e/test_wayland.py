"""The built game in a headless Wayland compositor (sway): through Xwayland, as it starts by
default on a Wayland session, and on Qt's Wayland plugin when the player asks for it. Either way
a run holds the pointer on the lane through hard pushes, also after a visit to another workspace,
and shows an opaque black playfield."""

import json
import os
import unittest

from harness import FIELD, NAME_DIALOG, PALETTE, block_grid, wait_for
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


def start_caption_dark(shot, window, scale=1):
    """Whether the menu bar's first item, Start, is drawn enabled (dark letters), on a
    screenshot of this many pixels a logical one."""
    left, top, _, _ = (round(v * scale) for v in window["rect"])
    return any(sum(shot.pixel(x, y)) < 300 for y in range(top, top + round(15 * scale))
               for x in range(left, left + round(40 * scale)))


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

        # Escape ends the game after the result, which ranks again. The key goes to the window
        # that has the keyboard: the game's, once sway has given it back from the closed box.
        wait_for("the game's window focused", lambda: (c.window("Drovik") or {}).get("focused"))
        c.key("Escape")
        wait_for("the name dialog", lambda: c.window(NAME_DIALOG))
        c.type_text("Tester", then_key="Return")
        wait_for("the game to end", lambda: game.poll() is not None)
        self.assertEqual(game.returncode, 0, c.game_output())


# Room for the field three times over, and a whole number of logical pixels at each scale.
BIG = "mode 1500x1200 position 0 0"
BOTH = ("xwayland", "xdg_shell")
SCALES = [  # name, sway's outputs, the output the game is started on, the shells tried there
    ("1", [f"HEADLESS-1 {BIG}"], "HEADLESS-1", BOTH),
    ("2", [f"HEADLESS-1 {BIG} scale 2"], "HEADLESS-1", BOTH),
    # On Xwayland at these a click on the menu bar goes unheard: sway sends the X window a
    # leave as soon as the pointer comes over it.
    ("3", [f"HEADLESS-1 {BIG} scale 3"], "HEADLESS-1", ("xdg_shell",)),
    ("second output at 1024,0, scale 2", ["HEADLESS-1 mode 1024x768 position 0 0",
                                         "HEADLESS-2 mode 1500x1200 position 1024 0 scale 2"],
     "HEADLESS-2", ("xdg_shell",)),
]
# Fractional output scales (1.25, 1.5) are left out: sway 1.7 scales the window's buffer to them
# and Qt 6.4 has no way to draw for them, so no block on the screen is whole.


def output_rect(c, name):
    """An output's logical rectangle on the layout, and its scale."""
    output = next(o for o in json.loads(c.swaymsg("--raw", "--type", "get_outputs"))
                  if o["name"] == name)
    rect = output["rect"]
    return (rect["x"], rect["y"], rect["width"], rect["height"]), output["scale"]


class RunEnded(Exception):
    """A disc ended the run before the checks were through."""


@unittest.skipUnless(os.geteuid() == 0, "the compositor's namespaces and its user need root")
class WaylandScaleTest(unittest.TestCase):
    """At whole output scales, through Xwayland and on Qt's Wayland plugin, also on a second
    output: whole blocks, the lane's row held through pushes, and a hit there."""

    def test_every_output_scale_holds_and_hits_on_the_lane(self):
        for name, outputs, output, shells in SCALES:
            for shell_name, env, shell in (case for case in CASES if case[2] in shells):
                with self.subTest(scale=name, shell=shell_name), \
                        Compositor(f"scale-{shell_name}-{name.split()[0]}", outputs) as c:
                    try:
                        self.check(c, env, shell, output)
                    except BaseException:
                        print(c.game_output())
                        raise

    def check(self, c, env, shell, output):
        # A run held at an end of the lane may be hit before its mark is seen there, more so on
        # a busy machine; that run is played again rather than counted.
        for attempt in range(3):
            try:
                self.run_once(c, env, shell, output)
                return
            except RunEnded:
                if attempt == 2:
                    raise

    def run_once(self, c, env, shell, output):
        c.swaymsg("focus", "output", output)
        (out_left, _, out_width, _), scale = output_rect(c, output)
        game, window = c.start_game(env)
        try:
            self.pushed_and_hit(c, game, window, shell, out_left, out_width, scale)
        except RunEnded:
            raise
        except BaseException:
            c.screenshot("failure")
            raise
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()

    def pushed_and_hit(self, c, game, window, shell, out_left, out_width, scale):
        self.assertEqual(window["shell"], shell)
        # On the output it was started on, centred as the compositor or the game place it.
        logical = window["rect"]
        self.assertLessEqual(abs(2 * (logical[0] - out_left) + logical[2] - out_width), 8)
        shot_scale = c.scale()
        left, top, width, height = (round(v * shot_scale) for v in logical)
        # The pointer on the window's title bar: the keyboard's focus stays on the window, and
        # the cursor, which the headless output draws into every screenshot, stays off the field.
        c.pointer.move_to(logical[0] + logical[2] // 2, window["frame"][1] + 2, c.layout())
        shot = c.screenshot()
        # The field's first row: black right across, under the light menu bar.
        columns = (left + 2, left + width // 2, left + width - 3)
        field_top = next(y for y in range(top, top + height)
                         if all(shot.pixel(x, y) == BLACK for x in columns))
        field = (left, field_top, width, top + height - field_top)
        block, (phase_x, phase_y) = block_grid(shot.rows(field), 3)
        print(f"\n{shell} at output scale {scale}: blocks of {block}, field {field[2:]}")
        self.assertEqual(block, int(shot_scale), "the blocks")
        self.assertLessEqual({tuple(row[i:i + 3]) for row in shot.rows(field)
                              for i in range(0, len(row), 3)}, PALETTE)
        # Device pixels a field pixel: the game's zoom times what the compositor scales by.
        zoom = shot_scale
        image_top, image_left = field_top + phase_y, left + phase_x
        above = round((image_top - top) / zoom)
        lane_row = FIELD[1] - 40 - above

        c.pointer.move_to(logical[0] + 15, logical[1] + 8, c.layout())  # Start
        c.pointer.click()
        wait_for("the run", lambda: not start_caption_dark(c.screenshot(), window, shot_scale))

        def mark(column):
            """The newest mark's top row and middle column, in field pixels, once it stands at
            column. Only the columns the mark would cover are looked at: the discs falling
            through the lane's rows elsewhere are not the mark."""
            shot = c.screenshot()
            to_field = lambda at, origin: int((at - origin) // zoom)
            band = range(round(image_top + (lane_row - 3) * zoom),
                         round(image_top + (lane_row + 8) * zoom))
            columns = range(round(image_left + max(column - 2, 0) * zoom),
                            round(image_left + min(column + 3, FIELD[0]) * zoom))
            for y in band:
                if any(shot.pixel(x, y) != BLACK for x in columns):
                    lit = [x for dy in range(round(5 * zoom)) for x in columns
                           if shot.pixel(x, y + dy) != BLACK]
                    # A radius of 2: the left edge is never cut off on the lane.
                    at = to_field(y, image_top), to_field(min(lit), image_left) + 2
                    return at if at[1] == column else None
            return None

        if shell == "xwayland":
            held = wait_for("the pointer held", lambda: c.x_pointer()[1] or None)
        else:
            # Nothing can put a Wayland pointer anywhere: the hold begins where it enters the
            # lane, so it goes down across it a pixel at a time.
            lane_y = (image_top + lane_row * zoom) / shot_scale
            c.pointer.move_to(logical[0] + logical[2] // 2, int(lane_y) - 4, c.layout())
            for _ in range(8):
                c.pointer.move_by(0, 1)
        # Two pushes, each to a far corner: a run held still ends within seconds.
        for push, column in [((3000, -3000), FIELD[0] - 1), ((-3000, 3000), 2)]:
            c.pointer.move_by(*push)
            if shell == "xwayland":
                self.assertEqual(c.x_pointer()[1], held, push)

            def at_column():
                if c.window(NAME_DIALOG):
                    raise RunEnded(f"after {push}")
                return mark(column) == (lane_row + 1, column)

            wait_for(f"the mark on the lane's row after {push}", at_column, timeout=5)
        # Held still, the pointer is reached by an obstacle: the run ends by a hit.
        wait_for("the end of the run", lambda: c.window(NAME_DIALOG), timeout=60)
        self.assertIsNone(game.poll())


if __name__ == "__main__":
    unittest.main()
