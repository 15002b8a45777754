#!/usr/bin/env python3
"""Writes the web page's service worker, PAGE/sw.js, from
platform/web/sw.js.in:
  scripts/web-sw.py PAGE VERSION
It lists every other file in PAGE with its SHA-384 (as an integrity
string, so that each is checked as it is cached) and names the cache after a
hash of them all: any change to a file, at the same version too, changes
sw.js's bytes, and so the browser installs it as a new worker."""
import base64
import hashlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "..", "platform", "web", "sw.js.in")
# The one-thread programs: a page that the worker serves is isolated and
# loads the threaded one, so these are cached when first asked for (the
# fallback from threads that cannot start, and the program for a browser
# without WebAssembly's exceptions and SIMD), not at install.
ON_DEMAND = ["lumovar-web.js", "lumovar-web.wasm", "lumovar-web-compat.js", "lumovar-web-compat.wasm"]


def integrity(path):
    with open(path, "rb") as f:
        return "sha384-" + base64.b64encode(hashlib.sha384(f.read()).digest()).decode()


def files(page):
    """Every file under page but sw.js, as relative paths with '/', sorted by
    their bytes, and their integrity strings."""
    found = {}
    for folder, _, names in os.walk(page):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, page).replace(os.sep, "/")
            if relative != "sw.js":
                found[relative] = integrity(path)
    return dict(sorted(found.items(), key=lambda item: item[0].encode()))


def render(template, version, listed):
    missing = [name for name in ON_DEMAND + ["index.html"] if name not in listed]
    if missing:
        raise ValueError(f"the page has no {', '.join(missing)}")
    digest = hashlib.sha256("".join(f"{name}\0{sri}\n" for name, sri in listed.items()).encode())
    lines = ",\n".join(f"  {json.dumps(name)}: {json.dumps(sri)}" for name, sri in listed.items())
    values = {
        "@VERSION@": version,
        "@HASH@": digest.hexdigest()[:16],
        "@FILES@": "{\n" + lines + ",\n}",
        "@ON_DEMAND@": json.dumps(ON_DEMAND),
    }
    for key, value in values.items():
        if key not in template:
            raise ValueError(f"the template has no {key}")
        template = template.replace(key, value)
    return template


def main():
    if len(sys.argv) != 3 or not sys.argv[2]:
        sys.exit("usage: web-sw.py PAGE VERSION")
    page, version = sys.argv[1:]
    with open(TEMPLATE) as f:
        template = f.read()
    try:
        text = render(template, version, files(page))
    except ValueError as e:
        sys.exit(f"web-sw: {e}")
    with open(os.path.join(page, "sw.js"), "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
