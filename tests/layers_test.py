#!/usr/bin/env python3
"""layers.py on small scratch trees: every way of writing an include that reaches a layer above
is caught, and a tree that keeps to the stack passes."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

LAYERS = pathlib.Path(__file__).resolve().parent / "layers.py"

# A tree that keeps to the stack, with every include form reaching an allowed folder and headers
# from outside src/ (the system's, a toolkit's, a generated one without a layer's name).
CLEAN = {
    "platform/window.h": "#include <cstdint>\n",
    "platform/qt/qt_window.h": '#include <QtGui/QWindow>\n#include "platform/window.h"\n',
    "platform/qt/qt_window.cpp": '#include "qt_window.h"\n#include "../window.h"\n'
                                 '#include "wayland-client-protocol.h"\n',
    "scoring/score.h": '#include <string>\n#include "platform/window.h"\n',
    "scoring/score.cpp": '#include "score.h"\n#include "../platform/window.h"\n',
    "game/game.h": "#include <scoring/score.h>\n",
    "game/game.cpp": ' #  include "game.h"\n#include "../scoring/score.h"\n',
}


def run_layers(files, *args, script=LAYERS, cwd=None):
    """Writes files (path under src/ -> text) into a fresh tree and runs the check on it."""
    with tempfile.TemporaryDirectory(prefix="drovik-layers-") as root:
        src = pathlib.Path(root, "src")
        for name, text in files.items():
            path = src / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        if script != LAYERS:  # the script placed in the scratch tree's own tests/
            script = pathlib.Path(root, "tests", "layers.py")
            script.parent.mkdir()
            shutil.copy(LAYERS, script)
        args = [str(src) if a is SRC else a for a in args]
        return subprocess.run([sys.executable, str(script), *args], capture_output=True,
                              text=True, cwd=cwd or root, timeout=60)


SRC = object()  # stands for the scratch tree's src/ in run_layers' arguments


class LayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_to_the_stack_passes(self):
        result = run_layers(CLEAN, SRC)
        self.assertEqual((result.returncode, result.stdout),
                         (0, "0 include(s) against the layers\n"), result.stderr)

    def test_every_include_form_reaching_above_is_caught(self):
        cases = [
            # (file, its text, what the report names)
            ("scoring/bad.cpp", '#include "game/game.h"\n', '"game/game.h", from game/'),
            ("scoring/bad.cpp", "#include <game/game.h>\n", "<game/game.h>, from game/"),
            ("scoring/bad.cpp", '#include "../game/game.h"\n', '"../game/game.h", from game/'),
            ("scoring/deep/bad.cpp", '#include "../../game/game.h"\n',
             '"../../game/game.h", from game/'),
            ("platform/qt/bad.cpp", '#include "scoring/score.h"\n', "a backend sees only"),
            ("platform/qt/bad.cpp", '#include "../../game/game.h"\n', "a backend sees only"),
            ("platform/qt/bad.cpp", "#include <scoring/score.h>\n", "a backend sees only"),
            # Generated into the build folder, so not under src/: its layer is in its name.
            ("scoring/bad.cpp", '#include "game/generated.h"\n', "from game/"),
        ]
        for file, text, named in cases:
            with self.subTest(file=file, text=text):
                result = run_layers({**CLEAN, file: text}, SRC)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(f"{file} includes ", result.stdout)
                self.assertIn(named, result.stdout)
                self.assertTrue(result.stdout.endswith("1 include(s) against the layers\n"),
                                result.stdout)

    def test_a_same_named_header_beside_the_file_is_the_one_included(self):
        # "game.h" in scoring/ is scoring's own header, not game/game.h.
        files = {**CLEAN, "scoring/game.h": "", "scoring/use.cpp": '#include "game.h"\n'}
        self.assertEqual(run_layers(files, SRC).returncode, 0)
        # Without one beside it the compiler takes src/game.h, which is in no layer.
        files = {**CLEAN, "game.h": "", "scoring/use.cpp": '#include "game.h"\n'}
        result = run_layers(files, SRC)
        self.assertEqual(result.returncode, 1)
        self.assertIn('scoring/use.cpp includes "game.h", from game.h, outside the layers',
                      result.stdout)

    def test_without_arguments_it_checks_the_src_beside_its_own_folder(self):
        bad = {**CLEAN, "scoring/bad.cpp": "#include <game/game.h>\n"}
        with tempfile.TemporaryDirectory() as elsewhere:
            result = run_layers(bad, script=None, cwd=elsewhere)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("scoring/bad.cpp includes <game/game.h>", result.stdout)
        self.assertEqual(run_layers(CLEAN, script=None).returncode, 0)


if __name__ == "__main__":
    unittest.main()
