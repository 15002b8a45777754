"""A static server for the web page, on 127.0.0.1 only (standard library).

Sends .wasm files as application/wasm and, unless told not to, every file
with the two headers under which a browser isolates the page and lets its
program use threads."""
import argparse
import functools
import http.server
import os
import sys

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


class Handler(http.server.SimpleHTTPRequestHandler):
    isolate = True
    csp = None
    prefix = "/"
    redirects = {}
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def translate_path(self, path):
        # Under a sub-path, the page's files lie below it (send_head turns
        # everything else away first).
        if self.prefix != "/":
            path = "/" + path[len(self.prefix):]
        return super().translate_path(path)

    def send_head(self):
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
        return super().send_head()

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
    handler = type("PageHandler", (Handler,), {"isolate": not args.no_isolation, "prefix": prefix,
                                               "redirects": redirects, "csp": args.csp})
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
