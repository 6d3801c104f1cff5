"""Runs the browser version in headless Chromium and drives it the way a player does.

The built site (build-web/site/, or DROVIK_WEB_SITE) is served on 127.0.0.1 by a server in this
process, scripts/web_server.py's, with the headers a careful host sends (a strict
Content-Security-Policy among them); Chromium is driven by Selenium through chromedriver. Clicks
and pointer moves go through the DevTools protocol (Input.dispatchMouseEvent), so the browser
takes them as the player's own: pointer lock is granted to them, and moves under the lock arrive
as relative motion.

    with WebSession() as s:
        s.click_menu("Start")
        ...
"""

import base64
import contextlib
import importlib.util
import os
import pathlib
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

from harness import wait_for

ROOT = pathlib.Path(__file__).resolve().parents[2]
SITE = pathlib.Path(os.environ.get("DROVIK_WEB_SITE", ROOT / "build-web" / "site"))
OUT = pathlib.Path(os.environ.get("DROVIK_E2E_OUT", ROOT / "build-web" / "e2e"))
_spec = importlib.util.spec_from_file_location("web_server", ROOT / "scripts" / "web_server.py")
web_server = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(web_server)
MENU = ["Start", "Score", "Exit", "Ver."]
SCORE_KEY = "drovik21.ini"
# As root Chromium needs no sandbox; the rest keeps it off this machine's closed network.
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--window-size=900,700"]



class WebSession:
    def __init__(self, flags=(), wait=True):
        """`wait`: whether entering waits for the game to start."""
        self.flags = list(flags)
        self.wait = wait
        self.server = None
        self.driver = None
        self.profile = None
        self.url = None

    # --- the server and the browser ---

    def __enter__(self):
        if not (SITE / "index.html").is_file():
            raise AssertionError(f"no built site in {SITE}: run scripts/web-build")
        self.serve(SITE)
        self.url = self.site_url()
        self.profile = tempfile.mkdtemp(prefix="drovik-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS + self.flags + [f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
        self.driver = webdriver.Chrome(service=service, options=options)
        # Whatever the page's policy refuses it, for violations() to tell.
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": (
            "window.drovikViolations = [];"
            "document.addEventListener('securitypolicyviolation', e =>"
            "  window.drovikViolations.push(e.violatedDirective + ' ' + e.blockedURI));")})
        if self.wait:
            self.load()
        return self

    def __exit__(self, *exc):
        with contextlib.suppress(Exception):
            self.driver.quit()
        self.stop_serving()
        shutil.rmtree(self.profile, ignore_errors=True)

    def serve(self, site):
        """Serves `site`: on a port of its own the first time, then on the same one (the same
        origin, with its storage and service worker)."""
        port = self.server.server_address[1] if self.server else 0
        self.stop_serving()
        self.server = web_server.make_server(site, port)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def site_url(self):
        """Where the served site answers."""
        return f"http://127.0.0.1:{self.server.server_address[1]}/"

    def stop_serving(self):
        """Takes the server down: nothing answers on its port."""
        if self.server:
            self.server.shutdown()
            self.server.server_close()

    def refuse(self, pattern):
        """From now on the server answers the paths that match `pattern` with 404."""
        self.server.RequestHandlerClass.refused = pattern

    def load(self):
        """Loads (or reloads) the page and waits until the game has started."""
        self.driver.get(self.url)
        wait_for("the game to load",
                 lambda: self.js("return document.body.classList.contains('drovik-ready')"))

    def violations(self):
        """What the page's Content-Security-Policy refused it since it was loaded."""
        return self.js("return window.drovikViolations;")

    def accessible(self, role):
        """[(name, properties)] of the nodes of Chromium's accessibility tree with the role;
        properties maps each property's name to its value."""
        nodes = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        found = []
        for node in nodes:
            if node.get("ignored") or node.get("role", {}).get("value") != role:
                continue
            properties = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}
            found.append((node.get("name", {}).get("value", ""), properties))
        return found

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def renderer_pids(self):
        """The process ids of Chromium's renderers (the page's own among them)."""
        parents = {}
        for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
            with contextlib.suppress(OSError, ValueError, IndexError):
                fields = stat.read_text().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(stat.parent.name))
        found, frontier = [], [self.driver.service.process.pid]
        while frontier:
            pid = frontier.pop()
            frontier += parents.get(pid, [])
            with contextlib.suppress(OSError):
                if b"--type=renderer" in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes():
                    found.append(pid)
        return found

    # --- the player's hand ---

    def mouse(self, kind, x, y, button="none", clicks=0):
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": button, "clickCount": clicks})

    def click_at(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, "left", 1)
        self.mouse("mouseReleased", x, y, "left", 1)

    def centre_of(self, selector):
        box = self.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                      "return [r.left + r.width / 2, r.top + r.height / 2];", selector)
        return box[0], box[1]

    def click(self, selector):
        self.click_at(*self.centre_of(selector))

    def click_menu(self, caption):
        self.click(f"#drovik-menu button:nth-child({MENU.index(caption) + 1})")

    def key(self, key, code, vk):
        for kind in ("rawKeyDown", "keyUp"):
            self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk})

    # --- what the page shows ---

    def menu(self):
        """[(caption, enabled)] of the menu bar's buttons, left to right."""
        return [tuple(b) for b in self.js(
            "return [...document.querySelectorAll('#drovik-menu button')]"
            ".map(b => [b.textContent, !b.hasAttribute('disabled')]);")]

    def locked(self):
        return self.js("return document.pointerLockElement === "
                       "document.getElementById('drovik-field');")

    def shown(self, element_id):
        return self.js("const e = document.getElementById(arguments[0]);"
                       "return !!e && !e.hidden;", element_id)

    def open_dialog(self):
        """The id of the open <dialog>, or None."""
        return self.js("const d = document.querySelector('dialog[open]'); return d && d.id;")

    def dialog_text(self):
        return self.js("return document.querySelector('dialog[open] .drovik-text').textContent;")

    def field_pixels(self):
        """The playfield's pixels as drawn on the canvas: a list of rows of (r, g, b)."""
        flat = self.js(
            "const c = document.getElementById('drovik-field');"
            "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            "const out = new Array(c.width * c.height);"
            "for (let i = 0; i < out.length; ++i)"
            "  out[i] = (d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2];"
            "return [c.width, out];")
        width, values = flat
        return [[((v >> 16) & 255, (v >> 8) & 255, v & 255) for v in values[y:y + width]]
                for y in range(0, len(values), width)]

    def lit_pixels(self):
        return sum(1 for row in self.field_pixels() for p in row if p != (0, 0, 0))

    def shown_pixels(self, left, top, width, height):
        """A rectangle of the page as the screen shows it, in device pixels from the viewport's
        corner: its rows as bytes, four (RGBA) a pixel. The screenshot is decoded by the page
        itself (from a Blob: the page's policy refuses it images from data: addresses), drawn one
        for one onto a canvas of its own."""
        png = self.driver.get_screenshot_as_base64()
        data = self.driver.execute_async_script(
            "const [png, left, top, width, height, done] = arguments;"
            "const bytes = Uint8Array.from(atob(png), c => c.charCodeAt(0));"
            "createImageBitmap(new Blob([bytes], {type: 'image/png'})).then(image => {"
            "  const c = document.createElement('canvas');"
            "  c.width = width; c.height = height;"
            "  const g = c.getContext('2d');"
            "  g.drawImage(image, -left, -top);"
            "  const d = g.getImageData(0, 0, width, height).data;"
            "  let text = '';"
            "  for (let i = 0; i < d.length; i += 8192)"
            "    text += String.fromCharCode.apply(null, d.subarray(i, i + 8192));"
            "  done([image.width, btoa(text)]);"
            "});", png, left, top, width, height)
        self.screenshot_width = data[0]
        flat = base64.b64decode(data[1])
        return [flat[y * width * 4:(y + 1) * width * 4] for y in range(height)]

    def screenshot(self, name):
        OUT.mkdir(parents=True, exist_ok=True)
        path = OUT / f"{name}.png"
        self.driver.save_screenshot(str(path))
        return path

    def stored_bytes(self, key=SCORE_KEY):
        """A file's bytes as the page keeps them (the score file's by default), or None."""
        return self.js("const t = localStorage.getItem(arguments[0]);"
                       "return t === null ? null : [...t].map(c => c.charCodeAt(0));", key)

    def stored_keys(self, prefix):
        """The page's stored items whose keys begin with `prefix`, sorted."""
        return sorted(self.js("return Object.keys(localStorage)"
                              ".filter(k => k.startsWith(arguments[0]));", prefix))

    def enabled(self, selector):
        return self.js("return !document.querySelector(arguments[0]).disabled;", selector)

    def play_until_over(self, timeout=120.0):
        """Moves the held pointer along the lane until the run ends and a box opens."""
        x0, y0 = self.centre_of("#drovik-field")
        step = 0
        deadline = time.monotonic() + timeout
        while not self.open_dialog():
            if time.monotonic() > deadline:
                raise AssertionError("the run did not end")
            step += 1
            self.mouse("mouseMoved", x0 + (step % 40) * 3 - 60, y0)
            time.sleep(0.02)
