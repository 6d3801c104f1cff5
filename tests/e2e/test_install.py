"""The game installed with `cmake --install` into a temporary prefix: what a desktop needs to list
it in its menus, and the installed game started the way its menu entry starts it."""

import configparser
import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from harness import session

BUILD = os.environ["DROVIK_BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
APP_ID = os.environ["DROVIK_APP_ID"]
# The release, as project() names it: everything installed that states a version states this one.
VERSION = os.environ["DROVIK_VERSION"]
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


def png_pixels(path):
    """The picture as [0xRRGGBB, ...] row by row."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return [int.from_bytes(raw[i:i + 3], "big") for i in range(0, len(raw), 3)]


def validator_output(tool, *args):
    """Runs a validator the system may lack; gives (exit status, output), or None without it."""
    if shutil.which(tool) is None:
        return None
    result = subprocess.run([tool, *args], capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout + result.stderr


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="drovik-install-")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], check=True,
                       capture_output=True, timeout=120)
        cls.share = os.path.join(cls.prefix, "share")
        cls.desktop_file = os.path.join(cls.share, "applications", APP_ID + ".desktop")
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(cls.desktop_file, encoding="utf-8")
        cls.entry = entry["Desktop Entry"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def exec_path(self):
        return shlex.split(self.entry["Exec"])[0]

    def test_menu_entry_starts_the_installed_game_and_shows_its_icon(self):
        game = self.exec_path()
        self.assertEqual(os.path.commonpath([game, self.prefix]), self.prefix, game)
        self.assertTrue(os.access(game, os.X_OK), game)
        self.assertEqual(self.entry["Icon"], APP_ID)
        self.assertEqual(self.entry["Categories"].split(";")[:2], ["Game", "ArcadeGame"])
        checked = validator_output("desktop-file-validate", self.desktop_file)
        if checked is not None:
            self.assertEqual(checked, (0, ""))

    def test_replay_files_have_a_type_the_menu_entry_opens(self):
        path = os.path.join(self.share, "mime", "packages", APP_ID + ".xml")
        ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
        kind = ElementTree.parse(path).getroot().find("m:mime-type", ns)
        self.assertEqual(kind.get("type"), "application/x-drovik-replay")
        self.assertEqual(kind.find("m:glob", ns).get("pattern"), "*.drovik-replay")
        self.assertEqual(kind.find("m:magic/m:match", ns).get("value"), "DROVIKRP")
        self.assertIn("application/x-drovik-replay", self.entry["MimeType"].split(";"))
        self.assertEqual(shlex.split(self.entry["Exec"])[1:], ["%f"])

    def test_icon_theme_holds_the_icon_at_every_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.share, "icons", "hicolor", f"{size}x{size}", "apps",
                                    APP_ID + ".png")
                self.assertEqual(png_size(path), (size, size))

    def test_metainfo_describes_the_menu_entry_with_a_screenshot_and_release(self):
        path = os.path.join(self.share, "metainfo", APP_ID + ".metainfo.xml")
        component = ElementTree.parse(path).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable[@type='desktop-id']"), APP_ID + ".desktop")
        self.assertTrue(component.findtext("screenshots/screenshot/image"))
        self.assertIn(VERSION, [r.get("version") for r in component.iterfind("releases/release")])
        # What the metainfo offers to run is what was installed.
        binaries = [b.text for b in component.iterfind("provides/binary")]
        game_dir = os.path.dirname(self.exec_path())
        self.assertIn("drovik", binaries)
        for binary in binaries:
            self.assertTrue(os.access(os.path.join(game_dir, binary), os.X_OK), binary)
        checked = validator_output("appstreamcli", "validate", "--no-net", "--no-color", path)
        if checked is not None:
            status, output = checked
            self.assertEqual(status, 0, output)
            self.assertNotRegex(output, r"(?m)^[EW]:", output)

    def test_manual_pages_are_in_section_6_and_format_cleanly(self):
        pages = os.path.join(self.share, "man", "man6")
        for page in ("drovik.6", "drovik-scores.6"):  # the first names the second
            with self.subTest(page=page):
                path = os.path.join(pages, page)
                self.assertTrue(os.path.isfile(path), path)
                if shutil.which("man") is not None:
                    formatted = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", path],
                                               capture_output=True, text=True, timeout=60)
                    self.assertEqual((formatted.returncode, formatted.stderr), (0, ""))
                    self.assertIn("drovik", formatted.stdout)
                    # The footer names the release.
                    self.assertRegex(formatted.stdout.rstrip().splitlines()[-1],
                                     rf"^Drovik {re.escape(VERSION)}\s")

    def test_installed_game_opens_its_window_with_the_installed_icon(self):
        with session("installed", self.exec_path()) as s:
            s.wait_for_title()
            s.screenshot("title")
            # The desktop ties the window to its menu entry by the window's class.
            wm_class = s.run("xprop", "-id", s.window, "-notype", "WM_CLASS")
            self.assertTrue(wm_class.rstrip().endswith(f'"{self.entry["StartupWMClass"]}"'),
                            wm_class)
            # The menus show the very picture the window carries.
            icons = s.x.window_icons(s.window)
            shared = [size for size in ICON_SIZES if size in icons]
            self.assertTrue(shared, f"the window's icon sizes: {sorted(icons)}")
            for size in shared:
                path = os.path.join(self.share, "icons", "hicolor", f"{size}x{size}", "apps",
                                    APP_ID + ".png")
                self.assertEqual(png_pixels(path), icons[size], size)


if __name__ == "__main__":
    unittest.main()
