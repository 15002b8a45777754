"""The web page's figures in headless Chromium (or, with --engine, the
level-10 games in Firefox ESR or WebKitGTK): the size of its files, the
time from navigation to its first picture, the first picture and the
moment the game takes a press on a slow link (a first visit each time, with
and without the isolation headers), the bench's searches in a worker
of an isolated page (lumovar-cli bench, as the game's engine runs there), and
the computer's level-10 move times in a whole game (both players level 5 with
the strength bonus), with the isolation headers, without them on a first
load, without them once the service worker controls the page, and without
them on a first load whose setup is left alone (or chosen, then left
alone) until the page has loaded again into isolation. Prints figures;
asserts nothing."""
import argparse
import gzip
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The browser tests' helpers: the server, the browser, the canvas's buttons;
# no __pycache__ is left beside them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "platform", "web", "tests"))
from pagetest import (HEIGHT, STRIP_POINT, TOP, WIDTH, Server, canvas_rect, cdp_click, chrome, find,
                      kind_button, need_page, poll)
import engines


def browser(profile):
    return chrome(profile, chromium=find("chromium", "CHROMIUM"), chromedriver=find("chromedriver", "CHROMEDRIVER"))


def wait_for(driver, script, seconds):
    value, held = poll(lambda: driver.execute_script(script), bool, seconds, 0.05)
    return value if held else None


def sizes(page):
    raw = packed = 0
    for name in sorted(os.listdir(page)):
        with open(os.path.join(page, name), "rb") as f:
            data = f.read()
        raw += len(data)
        packed += len(gzip.compress(data, 9))
    return raw, packed


def first_pictures(page, loads):
    server = Server(page, "--quiet")
    times = []
    try:
        with tempfile.TemporaryDirectory() as profile:
            driver = browser(profile)
            try:
                for _ in range(loads):
                    driver.execute_cdp_cmd("Network.enable", {})
                    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
                    driver.get(server.url)
                    start = wait_for(driver, "const m = performance.getEntriesByName('lumovar-first-picture');"
                                     "return m.length ? m[0].startTime : 0;", 20)
                    times.append(start)
                    # A fresh start each time: no service worker answering.
                    driver.execute_script("navigator.serviceWorker.getRegistrations()"
                                          ".then(rs => rs.forEach(r => r.unregister()))")
            finally:
                driver.quit()
    finally:
        server.close()
    return times


# A slow mobile link, and a host that gzips: 1.6 Mbit/s down, 150 ms before
# each answer.
SLOW = ("--rate", "200000", "--delay", "150", "--gzip")
# From the document's start: when the page shows its first picture, and when
# the game takes presses (the program is up: the page then knows how many
# threads its engine has).
WATCH = """
window.lumovarWatch = {};
new MutationObserver(() => {
  const w = window.lumovarWatch;
  if (w.taken === undefined && document.body && document.body.dataset.engineThreads !== undefined)
    w.taken = performance.now();
}).observe(document, {attributes: true, subtree: true});
"""


def slow_link(page, loads, isolated):
    """Loads the page on the slow link, each time in a fresh profile: the
    first picture and the moment the game takes a press, in ms from
    navigation, per load."""
    flags = SLOW if isolated else SLOW + ("--no-isolation",)
    server = Server(page, "--quiet", *flags)
    results = []
    try:
        for _ in range(loads):
            with tempfile.TemporaryDirectory() as profile:
                driver = browser(profile)
                try:
                    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
                    driver.get(server.url)
                    taken = wait_for(driver, "return window.lumovarWatch.taken", 60)
                    picture = wait_for(driver, "const m = performance.getEntriesByName('lumovar-first-picture');"
                                       "return m.length ? m[0].startTime : 0;", 10)
                    results.append((picture or 0, taken or 0))
                finally:
                    driver.quit()
    finally:
        server.close()
    return results


def report_slow_link(label, results):
    pictures = [p for p, _ in results]
    taken = [t for _, t in results]
    print(f"slow link ({label}; 1.6 Mbit/s, 150 ms an answer, gzip; first visit): first picture " +
          ", ".join(f"{p:.0f}" for p in pictures) + " ms, median " +
          f"{statistics.median(pictures):.0f} ms; takes a press " +
          ", ".join(f"{t:.0f}" for t in taken) + f" ms, median {statistics.median(taken):.0f} ms")


def page_bench(cli_dir, harness, seconds):
    """lumovar-cli bench in a worker of an isolated page: its lines."""
    with tempfile.TemporaryDirectory() as folder:
        for name in ("lumovar-cli-worker.js", "lumovar-cli-worker.wasm", "lumovar-cli-worker.worker.js"):
            shutil.copy(os.path.join(cli_dir, name), folder)
        for name in ("bench.html", "bench-worker.js"):
            shutil.copy(os.path.join(harness, name), folder)
        shutil.copy(os.path.join(harness, "bench.html"), os.path.join(folder, "index.html"))
        server = Server(folder, "--quiet")
        try:
            with tempfile.TemporaryDirectory() as profile:
                driver = browser(profile)
                try:
                    driver.get(server.url + "bench.html")
                    wait_for(driver, "return document.getElementById('status').textContent != 'running'", seconds)
                    return (driver.execute_script("return document.getElementById('status').textContent"),
                            driver.execute_script("return self.crossOriginIsolated"),
                            driver.execute_script("return navigator.hardwareConcurrency"),
                            driver.execute_script("return document.getElementById('out').textContent").splitlines())
                finally:
                    driver.quit()
        finally:
            server.close()


def report_page_bench(status, isolated, cores, lines):
    level10 = [float(m.group(1)) for line in lines
               if " level 10," in line and (m := re.search(r"([0-9.]+) ms$", line))]
    summary = [line for line in lines if re.match(r"(nodes|time|nodes/second|worst|median):", line)]
    print(f"bench in an isolated page's worker ({status}; isolated {str(isolated).lower()}, "
          f"{cores} cores, the engine's default threads): {len(level10)} level-10 searches, worst "
          f"{max(level10, default=0):.1f} ms, {sum(t > 250 for t in level10)} over 250 ms; " + "; ".join(summary))


# The game's figures so far, read at once: a finished game is kept, and the
# page, where it is not isolated yet, may load again soon after (isolate.js).
GAME = """
if (!('longest' in window)) return null;
return {moves: performance.getEntriesByName('lumovar-computer-move').map(m => m.detail), longest: longest,
        facts: [self.crossOriginIsolated, document.body.dataset.engineThreads],
        cursor: document.getElementById('lumovar').style.cursor};
"""


def watch_game(script, limit):
    """Waits for the started game's end (no move for 3 s, the arrow back):
    its move times, the longest task and the isolation."""
    last, quiet, end = None, time.monotonic(), time.monotonic() + limit
    while time.monotonic() < end:
        now = script(GAME)
        if now is None:
            break  # loaded again: the game before is over
        if not last or len(now["moves"]) != len(last["moves"]):
            quiet = time.monotonic()
        last = now
        if now["moves"] and time.monotonic() - quiet > 3 and now["cursor"] == "default":
            break
        time.sleep(0.1)
    if not last:
        return [], None, [None, None]
    return last["moves"], last["longest"], last["facts"]


def level10_game(driver, limit):
    """Plays one game of level 10 against level 10; the move times and the
    longest task of the page's own thread."""
    driver.execute_script("window.longest = 0; new PerformanceObserver(l => l.getEntries().forEach("
                          "e => { longest = Math.max(longest, e.duration); })).observe({type: 'longtask'});")
    wait_for(driver, "return document.body.dataset.engineThreads", 20)
    # Place the canvas's top-left corner at the viewport's for the clicks.
    driver.execute_script("const r = document.getElementById('lumovar').getBoundingClientRect();"
                          "window.scrollTo(r.left + scrollX, r.top + scrollY);")
    origin = canvas_rect(driver)[:2]
    at = lambda p: (p[0] + origin[0], p[1] + origin[1])
    for player in (1, 2):
        cdp_click(driver, *at(kind_button(player, 6)))
    cdp_click(driver, *at(STRIP_POINT))
    cdp_click(driver, *at(TOP))
    return watch_game(driver.execute_script, limit)


# The page keeps a finished game until it is left: the next load's game
# starts from setup only once the kept games are gone (the game's worker
# lets go of the database when asked to).
FORGET_KEPT_GAMES = """
return new Promise((done) => {
  const request = indexedDB.deleteDatabase('lumovar-games:' + new URL('.', location.href).pathname);
  request.onsuccess = () => done('deleted');
  request.onerror = () => done('failed: ' + request.error);
  setTimeout(() => done('no answer in 10 s'), 10000);
});
"""


# The page's own reload into isolation (isolate.js): its state, and when the
# new load began, in ms since the first one's start.
ISOLATION = """
return [document.body.dataset.isolation || null, performance.timeOrigin];
"""


def reloaded(script, limit=30):
    """Waits, touching nothing, for a first load on a host without the
    headers to load again into isolation: the seconds from the first load's
    start to the second's, or None when it did not within limit."""
    begun = script(ISOLATION)[1]
    value, held = poll(lambda: script(ISOLATION), lambda v: v[0] in ("reloaded", "refused"), limit, 0.1)
    return (value[1] - begun) / 1000 if held else None


def level10_game_in(browser, limit, chosen=False):
    """level10_game in any engine, over the tests' driver layer: the move
    times, the longest main-thread task where the engine reports long tasks
    (None elsewhere) and the isolation. chosen: the setup is chosen already
    (choose_level10), and only the game is started."""
    # An engine that does not know the entry type observes nothing and says nothing.
    browser.script("window.longest = null; if ((PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {"
                   "longest = 0; new PerformanceObserver(l => l.getEntries().forEach("
                   "e => { longest = Math.max(longest, e.duration); })).observe({type: 'longtask'}); }")
    if not wait_ready(browser):
        return [], None, [None, None]

    if not chosen:
        choose_level10(browser)
    click_in(browser, TOP)
    return watch_game(browser.script, limit)


def wait_ready(browser):
    """Whether the game takes presses within 20 s."""
    return poll(lambda: browser.script("return document.body.dataset.engineThreads || null"), bool, 20, 0.05)[1]


def click_in(browser, point):
    left, top, width, height = browser.script(
        "const r = document.getElementById('lumovar').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];")
    x, y = left + (point[0] + 0.5) * width / WIDTH, top + (point[1] + 0.5) * height / HEIGHT
    for kind in ("move", "down", "up"):
        browser.pointer(kind, x, y)


def choose_level10(browser):
    """The setup of a level-10 game: both players level 5, the bonus on."""
    for player in (1, 2):
        click_in(browser, kind_button(player, 6))
    click_in(browser, STRIP_POINT)


def engine_games(engine, page, limit):
    """The level-10 games of main() in engine."""
    with tempfile.TemporaryDirectory() as work:
        for flags, label in (((), "with the isolation headers"), (("--no-isolation",), "without the headers")):
            server = Server(page, "--quiet", *flags)
            browser = engines.open_browser(engine, work)
            try:
                browser.get(server.url)
                report(f"{engine}, {label}, first load", *level10_game_in(browser, limit))
                if flags:
                    # The service worker, registered by the first load, now answers.
                    browser.script("return navigator.serviceWorker.ready.then(() => true)")
                    browser.script(FORGET_KEPT_GAMES)
                    browser.get(server.url)
                    report(f"{engine}, {label}, under the service worker", *level10_game_in(browser, limit))
            finally:
                engines.cleanup(browser)
                server.close()
        reload_games(engine, page, work, limit, f"{engine}, ")


def reload_games(engine, page, work, limit, label=""):
    """A first visit without the headers whose player looks at the setup
    first, or chooses it and then waits: the page loads again into isolation
    by itself (the chosen setup carried), and the first game has its
    threads. label starts each line."""
    for chosen in (False, True):
        server = Server(page, "--quiet", "--no-isolation")
        browser = engines.open_browser(engine, work)
        try:
            browser.get(server.url)
            if chosen:
                wait_ready(browser)
                choose_level10(browser)
            setup = "setup chosen, then left alone" if chosen else "setup left alone"
            report_reload(f"{label}without the headers", reloaded(browser.script), setup)
            report(f"{label}without the headers, first load, {setup}, its game after the page's reload",
                   *level10_game_in(browser, limit, chosen))
        finally:
            engines.cleanup(browser)
            server.close()


def report_reload(label, seconds, setup):
    print(f"{label}, first load, {setup}: loaded again into isolation " +
          (f"{seconds:.1f} s after the first load began" if seconds is not None else "not within 30 s"))


def report(label, moves, longest, facts):
    if not moves:
        print(f"{label}: no computer move was seen")
        return
    moves = sorted(moves)
    print(f"{label}: isolated {str(facts[0]).lower()}, engine threads {facts[1]}; {len(moves)} level-10 moves, "
          f"worst {moves[-1]:.1f} ms, median {statistics.median(moves):.1f} ms, "
          f"90th percentile {moves[int(0.9 * (len(moves) - 1))]:.1f} ms; longest main-thread task " +
          ("not reported by this engine" if longest is None else
           f"{longest:.0f} ms" + (" (none over 50 ms)" if longest == 0 else "")))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--page", required=True)
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--slow-loads", type=int, default=3)
    parser.add_argument("--slow-only", action="store_true", help="stop after the slow link's figures")
    parser.add_argument("--game-seconds", type=int, default=300)
    parser.add_argument("--cli", help="the folder of lumovar-cli-worker.js (the threaded web build's tools/)")
    parser.add_argument("--engine", choices=engines.ENGINES, default="chromium",
                        help="the browser engine; other than chromium, the level-10 games only")
    parser.add_argument("--games-only", action="store_true", help="the level-10 games only, in any engine")
    args = parser.parse_args()
    if args.engine != "chromium" or args.games_only:
        try:
            need_page(args.page)
        except AssertionError as e:
            sys.exit(f"web-bench: {e}")
        raw, packed = sizes(args.page)
        print(f"page files: {raw} bytes, {packed} bytes with gzip -9 file by file")
        engine_games(args.engine, args.page, args.game_seconds)
        return
    try:
        need_page(args.page)
        for name, setting in (("chromium", "CHROMIUM"), ("chromedriver", "CHROMEDRIVER")):
            find(name, setting)
    except AssertionError as e:
        sys.exit(f"web-bench: {e}")

    raw, packed = sizes(args.page)
    print(f"page files: {raw} bytes, {packed} bytes with gzip -9 file by file")

    times = first_pictures(args.page, args.loads)
    shown = [t for t in times if t]
    print("first picture after navigation (isolated, HTTP cache off): " +
          ", ".join(f"{t:.0f}" for t in times) + " ms" +
          (f"; median {statistics.median(shown):.0f} ms, worst {max(shown):.0f} ms" if shown else ""))

    for isolated in (True, False):
        report_slow_link("with the isolation headers" if isolated else "without them",
                         slow_link(args.page, args.slow_loads, isolated))
    if args.slow_only:
        return

    if args.cli:
        report_page_bench(*page_bench(args.cli, os.path.join(HERE, "..", "tools", "web-bench"), 600))

    with tempfile.TemporaryDirectory() as profile:
        server = Server(args.page, "--quiet")
        driver = browser(profile)
        try:
            driver.get(server.url)
            report("with the isolation headers", *level10_game(driver, args.game_seconds))
        finally:
            driver.quit()
            server.close()
    with tempfile.TemporaryDirectory() as profile:
        server = Server(args.page, "--quiet", "--no-isolation")
        driver = browser(profile)
        try:
            driver.get(server.url)
            report("without the headers, first load", *level10_game(driver, args.game_seconds))
            # The service worker, registered by the first load, now answers.
            driver.execute_async_script("navigator.serviceWorker.ready.then(() => arguments[0]())")
            # The finished game stays kept, and the next load would take it up:
            # away from the game's page, its kept games go first.
            driver.get(server.url + "manifest.webmanifest")
            driver.execute_async_script("const done = arguments[0]; indexedDB.databases().then((all) => "
                                        "Promise.all(all.map((d) => new Promise((ok) => { const r = "
                                        "indexedDB.deleteDatabase(d.name); r.onsuccess = r.onerror = "
                                        "r.onblocked = ok; })))).then(done, done);")
            driver.get(server.url)
            report("without the headers, under the service worker", *level10_game(driver, args.game_seconds))
        finally:
            driver.quit()
            server.close()
    with tempfile.TemporaryDirectory() as work:
        reload_games("chromium", args.page, work, args.game_seconds)


if __name__ == "__main__":
    main()
