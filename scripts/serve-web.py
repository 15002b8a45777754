"""A static server for the web page, on 127.0.0.1 only (standard library).

Sends .wasm files as application/wasm and, unless told not to, every file
with the two headers under which a browser isolates the page and lets its
program use threads. For measuring, it can also behave as a slow link and a
common host: a fixed delay before each answer, one rate shared by every
answer's bytes, and files sent gzipped to a browser that takes them."""
import argparse
import email.utils
import functools
import gzip
import http.server
import io
import os
import sys
import threading
import time

ISOLATION = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}
TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".webmanifest": "application/manifest+json",
    ".ttf": "font/ttf",
}


# Already compressed: a host sends these as they are.
PACKED = {".png", ".zip"}


class Link:
    """One pipe for every answer: bytes go out at rate bytes a second in
    all, in the order they were written."""

    def __init__(self, rate):
        self.rate = rate
        self.lock = threading.Lock()
        self.free = 0.0  # when the pipe has sent what it was given

    def send(self, out, data):
        for at in range(0, len(data), 4096):
            chunk = data[at:at + 4096]
            with self.lock:
                self.free = max(self.free, time.monotonic()) + len(chunk) / self.rate
                due = self.free
            time.sleep(max(0.0, due - time.monotonic()))
            out.write(chunk)


class Paced(io.RawIOBase):
    """A socket's writer whose bytes go through the link."""

    def __init__(self, out, link):
        self.out = out
        self.link = link

    def writable(self):
        return True

    def write(self, data):
        self.link.send(self.out, bytes(data))
        return len(data)

    def flush(self):
        self.out.flush()


class Handler(http.server.SimpleHTTPRequestHandler):
    isolate = True
    delay = 0.0
    link = None
    gzip = False
    prefix = "/"
    redirects = {}
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def translate_path(self, path):
        # Under a sub-path, the page's files lie below it (send_head turns
        # everything else away first).
        if self.prefix != "/":
            path = "/" + path[len(self.prefix):]
        return super().translate_path(path)

    def handle(self):
        # A browser that has what it wanted may close the connection early.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def setup(self):
        super().setup()
        if self.link:
            self.wfile = Paced(self.wfile, self.link)

    def send_head(self):
        if self.delay:
            time.sleep(self.delay)
        bare = self.path.split("?", 1)[0].split("#", 1)[0]
        if self.prefix != "/" and bare + "/" == self.prefix:
            self.send_response(301)
            self.send_header("Location", self.prefix)
            self.end_headers()
            return None
        if not bare.startswith(self.prefix):
            self.send_error(404, "outside the page's path")
            return None
        if bare[len(self.prefix):] in self.redirects:
            self.send_response(302)
            self.send_header("Location", self.redirects[bare[len(self.prefix):]])
            self.end_headers()
            return None
        if self.gzip and "gzip" in self.headers.get("Accept-Encoding", ""):
            packed = self.packed(self.translate_path(self.path))
            if packed is not None:
                return packed
        return super().send_head()

    def packed(self, path):
        """The file at path gzipped, headers sent; None where it is sent as
        it is."""
        if not os.path.isfile(path) or os.path.splitext(path)[1] in PACKED:
            return None
        # As SimpleHTTPRequestHandler does: a copy that is still fresh is
        # answered with 304, so that a worker's second load of a script
        # costs a round trip, not its bytes.
        modified = int(os.path.getmtime(path))
        since = self.headers.get("If-Modified-Since")
        if since and "If-None-Match" not in self.headers:
            try:
                fresh = email.utils.parsedate_to_datetime(since).timestamp() >= modified
            except (TypeError, ValueError):
                fresh = False
            if fresh:
                self.send_response(304)
                self.end_headers()
                return None
        with open(path, "rb") as f:
            data = gzip.compress(f.read(), 6, mtime=0)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Last-Modified", email.utils.formatdate(modified, usegmt=True))
        self.end_headers()
        return io.BytesIO(data)

    def end_headers(self):
        if self.isolate:
            for name, value in ISOLATION.items():
                self.send_header(name, value)
        if self.csp:
            self.send_header("Content-Security-Policy", self.csp)
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("port", nargs="?", type=int, default=8080)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--no-isolation", action="store_true")
    parser.add_argument("--prefix", default="/")
    parser.add_argument("--quiet", action="store_true")
    # A slow link and a common host, for measuring the page's start.
    parser.add_argument("--delay", type=float, default=0.0, metavar="MS",
                        help="wait MS milliseconds before each answer")
    parser.add_argument("--rate", type=float, default=0.0, metavar="BYTES",
                        help="send BYTES bytes a second in all answers together")
    parser.add_argument("--gzip", action="store_true",
                        help="send files gzipped to a browser that takes them (not .png, .zip)")
    # For the tests: a moved file.
    parser.add_argument("--redirect", action="append", default=[], metavar="FROM=TO",
                        help="answer FROM, a path under the prefix, with a redirect to TO")
    # For the tests: a host with a strict policy.
    parser.add_argument("--csp", metavar="POLICY", help="send every answer with this Content-Security-Policy")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, "index.html")):
        sys.exit(f"serve-web: no page in {args.dir}; build it first with ./scripts/package-web.sh")
    prefix = "/" + args.prefix.strip("/") + "/" if args.prefix.strip("/") else "/"
    redirects = dict(pair.split("=", 1) for pair in args.redirect if "=" in pair)
    if len(redirects) != len(args.redirect):
        parser.error("--redirect takes FROM=TO")
    if args.delay < 0 or args.rate < 0:
        parser.error("--delay and --rate take a positive number")
    handler = type("PageHandler", (Handler,), {"isolate": not args.no_isolation, "prefix": prefix,
                                               "redirects": redirects, "csp": args.csp, "delay": args.delay / 1000,
                                               "link": Link(args.rate) if args.rate else None,
                                               "gzip": args.gzip})
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", args.port), functools.partial(handler, directory=args.dir))
    server.quiet = args.quiet
    print(f"http://127.0.0.1:{server.server_address[1]}{prefix}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
