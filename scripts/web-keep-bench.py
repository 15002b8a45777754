#!/usr/bin/env python3
"""What keeping the game costs in a whole game of the web page, in headless
Chromium: a human (the bench, through the mouse) against the computer at
level 1, the pointer sweeping over the board and the buttons before every
placement, as a player's hand does. Prints how many times the kept game was
written (and its bytes), how many pointer moves reached the game's worker and
the worker's mean time for one (its handler, the keeping and the picture);
asserts nothing.
  scripts/web-keep-bench.py [--page DIR] [--cli PATH] [--sweep N]
The page is a copy of DIR (build-web/lumovar-web by default) whose worker
counts its writes and times its events; the native lumovar-cli
(build/tools/lumovar-cli) finds the human's placements."""
import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
# The browser tests' helpers; no __pycache__ is left beside them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "platform", "web", "tests"))
import resume_test  # noqa: E402
from pagetest import TOP, Server, kind_button, need_page  # noqa: E402

# Appended to the copy's worker.js: counts the writes of the kept game and
# times every event the page sends; answers on a channel.
COUNT = """
;(() => {
  const stats = {writes: 0, deletes: 0, bytes: 0, events: {}};
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (value) {
    stats.writes++;
    if (value && value.bytes) stats.bytes += value.bytes.byteLength || 0;
    return put.apply(this, arguments);
  };
  const drop = IDBObjectStore.prototype.delete;
  IDBObjectStore.prototype.delete = function () {
    stats.deletes++;
    return drop.apply(this, arguments);
  };
  const handle = self.onmessage;
  self.onmessage = (message) => {
    const begun = performance.now();
    handle(message);
    const ms = performance.now() - begun;
    const kind = message.data.type;
    const e = stats.events[kind] || (stats.events[kind] = {n: 0, ms: 0});
    e.n++;
    e.ms += ms;
  };
  const channel = new BroadcastChannel('lumovar-keep-bench');
  channel.onmessage = () => channel.postMessage(stats);
})();
"""

STATS = """
const done = arguments[arguments.length - 1];
const channel = new BroadcastChannel('lumovar-keep-bench');
channel.onmessage = (e) => { channel.close(); done(e.data); };
channel.postMessage('?');
"""


def sweep_points(n):
    """n places over the board and the buttons, in a loop."""
    points = []
    for i in range(n):
        points.append((30 + (i * 53) % 480, 30 + (i * 37) % 420) if i % 4 else (620, 412 + 40 * (i % 8 == 0)))
    return points


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", default=os.path.join(ROOT, "build-web", "lumovar-web"))
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "tools", "lumovar-cli"))
    parser.add_argument("--sweep", type=int, default=40, help="pointer moves before each placement")
    args = parser.parse_args()
    need_page(args.page, "worker.js")
    resume_test.CLI = args.cli
    work = tempfile.mkdtemp(prefix="lumovar-keep-bench-")
    try:
        page = os.path.join(work, "page")
        shutil.copytree(args.page, page)
        with open(os.path.join(page, "worker.js"), "a") as f:
            f.write(COUNT)
        server = Server(page, "--quiet")
        browser = resume_test.Browser(work)
        try:
            browser.driver.set_script_timeout(30)
            browser.driver.get(server.url)
            resume_test.poll(lambda: browser.state()["frames"] and browser.state()["program"], bool, 30, 0.1)
            program = browser.state()["program"]
            browser.click(*kind_button(2, 2))
            browser.click(*TOP)
            points = sweep_points(args.sweep)
            turns = 0
            kept = None
            while True:
                def settled():
                    games = browser.kept()
                    k = games[0]["kept"] if games else None
                    ok = (k is not None and k.state in (resume_test.HUMAN, resume_test.OVER)
                          and (kept is None or k.game() != kept.game()) and browser.state()["cursor"] in ("", "default"))
                    return k if ok else None
                kept, found = resume_test.poll(settled, bool, 60, 0.1)
                if not found or kept.state == resume_test.OVER:
                    ended = "the game's end" if found else f"no turn came (last kept: {kept})"
                    break
                for x, y in points:
                    browser.move(x, y)
                cells = resume_test.legal_cells(kept.position(), 1)
                browser.click(*resume_test.cell_point(cells[0][0]))
                turns += 1
            stats = browser.driver.execute_async_script(STATS)
        finally:
            browser.quit()
            server.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    moves = stats["events"].get("move", {"n": 0, "ms": 0})
    print(f"page {args.page} ({program}): {turns} human placements up to {ended}, "
          f"{args.sweep} pointer moves before each")
    print(f"  pointer moves that reached the worker: {moves['n']}, "
          f"worker's mean time a move: {moves['ms'] / max(moves['n'], 1):.3f} ms")
    print(f"  kept game written {stats['writes']} times ({stats['bytes'] / 1e6:.1f} MB), dropped {stats['deletes']} times")
    for kind, e in sorted(stats["events"].items()):
        print(f"  event {kind}: {e['n']}, {e['ms'] / max(e['n'], 1):.3f} ms each")


if __name__ == "__main__":
    main()
