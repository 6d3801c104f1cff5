"""What the Flatpak manifest and the AppImage recipe in packaging/ name, checked against the game
installed with `cmake --install` into a temporary prefix: neither a Flatpak runtime nor
linuxdeploy is at hand to build them, so this is as far as they can be tried here. Also the
installed metainfo: valid, and its releases those NEWS lists."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import yaml

SOURCE = os.environ["DROVIK_SOURCE_DIR"]
BUILD = os.environ["DROVIK_BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
APP_ID = os.environ["DROVIK_APP_ID"]
MANIFEST = os.path.join(SOURCE, "packaging", "flatpak", APP_ID + ".yml")
APPIMAGE = os.path.join(SOURCE, "packaging", "appimage")


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="drovik-stores-")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], check=True,
                       capture_output=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def installed(self, *parts):
        path = os.path.join(self.prefix, *parts)
        self.assertTrue(os.path.isfile(path), path)
        return path

    def installed_binary(self, name):
        """The installed program by name, wherever this build's bindir put it."""
        found = [os.path.join(root, name) for root, _, files in os.walk(self.prefix)
                 if name in files and os.access(os.path.join(root, name), os.X_OK)]
        self.assertEqual(len(found), 1, f"{name}: {found}")
        return found[0]


class FlatpakManifestTest(InstalledTree):
    def setUp(self):
        with open(MANIFEST, encoding="utf-8") as f:
            self.manifest = yaml.safe_load(f)

    def test_manifest_names_the_app_its_kde_runtime_and_a_cmake_build(self):
        m = self.manifest
        self.assertEqual(m["app-id"], APP_ID)
        self.assertEqual((m["runtime"], m["sdk"]), ("org.kde.Platform", "org.kde.Sdk"))
        self.assertRegex(str(m["runtime-version"]), r"^6\.\d+$")
        module = m["modules"][-1]
        self.assertEqual(module["buildsystem"], "cmake-ninja")
        # The command is looked up in /app/bin, so the build must install it there.
        self.assertIn("-DCMAKE_INSTALL_BINDIR=bin", module["config-opts"])
        self.installed_binary(m["command"])
        source = module["sources"][0]
        if source["type"] == "dir":
            folder = os.path.normpath(os.path.join(os.path.dirname(MANIFEST), source["path"]))
            self.assertEqual(folder, os.path.normpath(SOURCE))

    def test_manifest_gives_a_window_on_wayland_or_x11_and_the_gpu(self):
        args = self.manifest["finish-args"]
        for wanted in ("--socket=wayland", "--socket=fallback-x11", "--share=ipc",
                       "--device=dri"):
            self.assertIn(wanted, args)
        # fallback-x11 beside x11 would give X11 on Wayland sessions too.
        self.assertNotIn("--socket=x11", args)
        # The data folder is the sandbox's own: no access to the host's files.
        self.assertFalse([a for a in args if a.startswith("--filesystem")], args)

    def test_what_flatpak_exports_is_installed_under_the_app_id(self):
        # flatpak build-finish exports these by the app id; a mismatch leaves the app off menus.
        self.installed("share", "applications", APP_ID + ".desktop")
        self.installed("share", "metainfo", APP_ID + ".metainfo.xml")
        self.installed("share", "icons", "hicolor", "256x256", "apps", APP_ID + ".png")
        self.installed("share", "mime", "packages", APP_ID + ".xml")


class AppImageRecipeTest(InstalledTree):
    def test_recipe_names_files_the_install_puts_down(self):
        with open(os.path.join(APPIMAGE, "build-appimage"), encoding="utf-8") as f:
            recipe = f.read()
        self.assertIn(f"app_id={APP_ID}\n", recipe)
        named = re.findall(r'"\$appdir/usr/([^"]+)"', recipe.replace("$app_id", APP_ID))
        self.assertTrue(named)
        for path in named:
            if path.startswith("bin/"):
                self.installed_binary(os.path.basename(path))
            else:
                self.installed(*path.split("/"))
        syntax = subprocess.run(["bash", "-n", os.path.join(APPIMAGE, "build-appimage")],
                                capture_output=True, text=True)
        self.assertEqual((syntax.returncode, syntax.stderr), (0, ""))

    def test_apprun_starts_the_bundled_game_with_its_arguments(self):
        apprun = os.path.join(APPIMAGE, "AppRun")
        self.assertTrue(os.access(apprun, os.X_OK))
        with tempfile.TemporaryDirectory() as appdir:
            # A stand-in game that says how it was called.
            os.makedirs(os.path.join(appdir, "usr", "bin"))
            game = os.path.join(appdir, "usr", "bin", "drovik")
            with open(game, "w", encoding="utf-8") as f:
                f.write('#!/bin/sh\necho "$0|$*|$XDG_DATA_DIRS"\n')
            os.chmod(game, 0o755)
            shutil.copy(apprun, os.path.join(appdir, "AppRun"))
            out = subprocess.run([os.path.join(appdir, "AppRun"), "--replay", "a b.drovik-replay"],
                                 capture_output=True, text=True, check=True,
                                 env={"PATH": os.environ["PATH"]}).stdout.strip()
        called, args, data_dirs = out.split("|")
        self.assertEqual(os.path.realpath(called), os.path.realpath(game))
        self.assertEqual(args, "--replay a b.drovik-replay")
        self.assertEqual(data_dirs.split(":")[0], os.path.join(appdir, "usr", "share"))


class MetainfoTest(InstalledTree):
    def test_installed_metainfo_validates_and_lists_the_releases_in_news(self):
        path = self.installed("share", "metainfo", APP_ID + ".metainfo.xml")
        validate = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", path],
                                  capture_output=True, text=True, timeout=120)
        self.assertEqual(validate.returncode, 0, validate.stdout + validate.stderr)
        with open(os.path.join(SOURCE, "NEWS"), encoding="utf-8") as f:
            news = re.findall(r"^Drovik ([0-9.]+) \(([0-9-]+)\)$", f.read(), re.MULTILINE)
        releases = ElementTree.parse(path).getroot().iterfind("releases/release")
        self.assertEqual([(r.get("version"), r.get("date")) for r in releases], news)
        # Every screenshot is one the tree holds, at the address the project's files are served.
        for image in ElementTree.parse(path).getroot().iterfind("screenshots/screenshot/image"):
            prefix = "https://raw.githubusercontent.com/drovik/drovik/main/"
            self.assertTrue(image.text.startswith(prefix), image.text)
            self.assertTrue(os.path.isfile(os.path.join(SOURCE, image.text[len(prefix):])),
                            image.text)


if __name__ == "__main__":
    unittest.main()
