#!/usr/bin/env python3
"""scripts/serve-web.py as a host that compresses: gzip where the browser
takes it (never for a PNG), 304 for a copy that is still fresh, and the same
bytes through the paced link. How fast the link is, is for
scripts/web-bench.sh to say, not for a test."""
import gzip
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.request

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve-web.py")


class ServeWebTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.files = {"index.html": b"<!DOCTYPE html><p>page</p>" * 40,
                      "program.wasm": os.urandom(1000) + bytes(300000),
                      "icon.png": b"\x89PNG not really" * 30}
        for name, data in self.files.items():
            with open(os.path.join(self.folder.name, name), "wb") as f:
                f.write(data)

    def serve(self, *flags):
        process = subprocess.Popen([sys.executable, SERVE, "--dir", self.folder.name, "--quiet", *flags, "0"],
                                   stdout=subprocess.PIPE, text=True)
        self.addCleanup(process.wait)
        self.addCleanup(process.terminate)
        self.addCleanup(process.stdout.close)
        return process.stdout.readline().strip()

    def get(self, url, **headers):
        """Status, headers and body; a 304 is an answer, not an error."""
        try:
            with urllib.request.urlopen(urllib.request.Request(url, headers=headers)) as r:
                return r.status, r.headers, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers, e.read()

    def test_gzip_where_taken(self):
        url = self.serve("--gzip")
        for name, packed in (("index.html", True), ("program.wasm", True), ("icon.png", False)):
            with self.subTest(name=name):
                status, headers, body = self.get(url + name, **{"Accept-Encoding": "gzip, deflate"})
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("Content-Encoding"), "gzip" if packed else None)
                self.assertEqual(int(headers["Content-Length"]), len(body))
                self.assertEqual(gzip.decompress(body) if packed else body, self.files[name])
                # The isolation headers go with a gzipped answer too.
                self.assertEqual(headers["Cross-Origin-Embedder-Policy"], "require-corp")
                status, headers, body = self.get(url + name)
                self.assertEqual((headers.get("Content-Encoding"), body), (None, self.files[name]))

    def test_a_fresh_copy_is_not_sent_again(self):
        url = self.serve("--gzip")
        _, headers, _ = self.get(url + "program.wasm", **{"Accept-Encoding": "gzip"})
        status, _, body = self.get(url + "program.wasm", **{"Accept-Encoding": "gzip",
                                                            "If-Modified-Since": headers["Last-Modified"]})
        self.assertEqual((status, body), (304, b""))
        status, _, body = self.get(url + "program.wasm", **{"Accept-Encoding": "gzip",
                                                            "If-Modified-Since": "Thu, 01 Jan 1998 00:00:00 GMT"})
        self.assertEqual(status, 200)
        self.assertEqual(gzip.decompress(body), self.files["program.wasm"])

    def test_the_paced_link_sends_the_same_bytes(self):
        url = self.serve("--rate", "4000000", "--delay", "5", "--no-isolation")
        status, headers, body = self.get(url + "program.wasm")
        self.assertEqual((status, body), (200, self.files["program.wasm"]))
        self.assertNotIn("Cross-Origin-Embedder-Policy", headers)

    def test_refuses_a_negative_rate(self):
        result = subprocess.run([sys.executable, SERVE, "--dir", self.folder.name, "--rate", "-1", "0"],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--rate", result.stderr)


if __name__ == "__main__":
    unittest.main()
