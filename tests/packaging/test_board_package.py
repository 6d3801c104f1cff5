"""The two Debian packages a build makes: drovik-board holds the ranking server, its systemd unit
and its manual page, and the game's package none of them; the unit, as packaged, passes systemd's
own check with its ExecStart pointing at the packaged server."""

import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["DROVIK_BUILD_DIR"]
CPACK = os.environ.get("CPACK_COMMAND", "cpack")
SERVER = "./usr/sbin/drovik-board"
UNIT = "./usr/lib/systemd/system/drovik-board.service"


def pack(config, folder):
    """Packs with the build's CPack configuration `config` into `folder`; the .deb's path."""
    subprocess.run([CPACK, "--config", os.path.join(BUILD, config), "-B", folder], check=True,
                   capture_output=True, timeout=240)
    debs = [f for f in os.listdir(folder) if f.endswith(".deb")]
    assert len(debs) == 1, debs
    return os.path.join(folder, debs[0])


def files_of(deb):
    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], check=True,
                             capture_output=True).stdout
    names = subprocess.run(["tar", "-t"], input=listing, check=True,
                           capture_output=True).stdout.decode().split("\n")
    return {name for name in names if name and not name.endswith("/")}


class BoardPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="drovik-board-deb-")
        cls.board = pack("CPackConfig-board.cmake", os.path.join(cls.work, "board"))
        cls.game = pack("CPackConfig.cmake", os.path.join(cls.work, "game"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, deb, name):
        return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                              text=True).stdout.strip()

    def test_board_package_holds_the_server_its_unit_and_page_and_nothing_of_the_game(self):
        self.assertEqual(self.field(self.board, "Package"), "drovik-board")
        self.assertEqual(self.field(self.board, "Section"), "net")
        self.assertEqual(self.field(self.board, "Version"), self.field(self.game, "Version"))
        # dpkg-shlibdeps found the libraries it links, the database's among them.
        self.assertIn("libsqlite3", self.field(self.board, "Depends"))
        self.assertEqual(files_of(self.board), {
            SERVER, UNIT, "./usr/share/man/man8/drovik-board.8.gz",
            "./usr/share/doc/drovik-board/copyright",
            "./usr/share/doc/drovik-board/changelog.gz"})

    def test_game_package_leaves_the_server_out(self):
        files = files_of(self.game)
        self.assertIn("./usr/games/drovik", files)
        self.assertIn("./usr/games/drovik-scores", files)
        self.assertFalse([f for f in files if "drovik-board" in f], files)

    @unittest.skipUnless(shutil.which("systemd-analyze"), "systemd-analyze is not installed")
    def test_packaged_unit_passes_systemds_check(self):
        root = os.path.join(self.work, "root")
        subprocess.run(["dpkg-deb", "-x", self.board, root], check=True)
        with open(os.path.join(root, UNIT), encoding="utf-8") as f:
            unit = f.read()
        self.assertIn("\nExecStart=/usr/sbin/drovik-board --db sqlite:/var/lib/drovik-board/", unit)
        for wanted in ("DynamicUser=yes", "StateDirectory=drovik-board", "ProtectSystem=strict",
                       "NoNewPrivileges=yes", "--listen 127.0.0.1:"):
            self.assertIn(wanted, unit)
        # systemd checks that the command exists: the packaged one, where this test unpacked it.
        local = os.path.join(self.work, "drovik-board.service")
        with open(local, "w", encoding="utf-8") as f:
            f.write(unit.replace("/usr/sbin/drovik-board", os.path.join(root, SERVER)))
        check = subprocess.run(["systemd-analyze", "verify", "--man=no", local],
                               capture_output=True, text=True, timeout=60)
        # It warns of an unknown key or a bad value and still exits 0.
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
