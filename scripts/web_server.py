#!/usr/bin/env python3
"""Serves the browser version's static site the way a careful host would: under a strict
Content-Security-Policy (no inline script or style, WebAssembly allowed), gzip-compressed for the
browsers that take it, the hash-named files cached for a year and index.html never kept without
asking. scripts/web runs it; the end-to-end tests serve the site with it too.

Usage: web_server.py SITE_FOLDER [PORT]   (PORT: 8000; 0 picks a free one)"""

import gzip
import http.server
import pathlib
import re
import sys
import threading

CSP = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
       "object-src 'none'; base-uri 'none'; frame-ancestors 'none'")
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8", ".wasm": "application/wasm",
         ".json": "application/manifest+json", ".webmanifest": "application/manifest+json",
         ".png": "image/png", ".ico": "image/x-icon"}
# A name carrying its content's hash (as make_site.cmake names them) never changes its content.
HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")


class SiteHandler(http.server.BaseHTTPRequestHandler):
    site = pathlib.Path(".")
    refused = None  # a pattern of paths answered with 404 whatever the site holds (for tests)
    _cache = {}
    _lock = threading.Lock()

    def log_message(self, *args):
        pass

    def _body(self, path, compressed):
        """The file's bytes, gzipped when asked; compressed once a build."""
        stat = path.stat()
        key = (path, stat.st_mtime_ns, stat.st_size, compressed)
        with self._lock:
            if key not in self._cache:
                data = path.read_bytes()
                self._cache[key] = gzip.compress(data, 9, mtime=0) if compressed else data
            return self._cache[key]

    def do_HEAD(self):
        self.do_GET(head=True)

    def do_GET(self, head=False):
        name = self.path.split("?", 1)[0].split("#", 1)[0]
        if name.endswith("/"):
            name += "index.html"
        path = (self.site / name.lstrip("/")).resolve()
        site = self.site.resolve()
        if ((self.refused and re.search(self.refused, name)) or site not in path.parents
                or not path.is_file()):
            self.send_error(404)
            return
        compress = "gzip" in self.headers.get("Accept-Encoding", "") and path.suffix != ".png"
        body = self._body(path, compress)
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(path.suffix, "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        if compress:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "public, max-age=31536000, immutable"
                         if HASHED.search(path.name) else "no-cache")
        self.send_header("Content-Security-Policy", CSP)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        if not head:
            self.wfile.write(body)


def make_server(site, port=0, host="127.0.0.1", refused=None):
    """A threading server of `site`, not yet serving."""
    handler = type("Handler", (SiteHandler,), {"site": pathlib.Path(site),
                                               "refused": refused})
    return http.server.ThreadingHTTPServer((host, port), handler)


if __name__ == "__main__":
    folder = pathlib.Path(sys.argv[1])
    server = make_server(folder, int(sys.argv[2]) if len(sys.argv) > 2 else 8000)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
