"""The web page as an app, in headless Chromium: its manifest and
installability, playing offline from the service worker, the isolation the
service worker gives a page from a host without the headers, a page under a
sub-path, no request to another origin, a new version or a rebuild at the
same version taking over (a page that started under the old files finishes
with them), two copies under two paths of one origin, a redirect inside the
page's path, and a first visit that asks the host for each file once.

Environment (app.cmake sets it):
  LUMOVAR_WEB_PAGE       the page's folder (./scripts/package-web.sh builds it)
  LUMOVAR_E2E_REFERENCE  the native picture maker (lumovar_e2e_reference)
  LUMOVAR_APP_WORK       this test's folder, emptied first: the servers' and
                         the browser's network logs, and a screenshot when the
                         page is not as awaited; a temporary one without it
  LUMOVAR_CHROMIUM, LUMOVAR_CHROMEDRIVER   default chromium and chromedriver
                         on PATH (Debian's packages)

One case: python3 app_test.py AppTest.test_offline
"""
import base64
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from urllib.parse import urljoin, urlsplit

from selenium.common.exceptions import WebDriverException

# pagetest is imported from the source tree: no __pycache__ is left there.
sys.dont_write_bytecode = True
from pagetest import (SERVE, TOP, Server, canvas_rect, cdp_click, chrome, find, kind_button, load_png, need_page,
                      page_state, poll)

WEB_SW = os.path.join(os.path.dirname(SERVE), "web-sw.py")

# The message lines of a finished game, "END GAME !!" and "NEW GAME ?", as
# the native game draws them (regions of game/tests/e2e_test.sh).
END_LINES = [(540, 272, 192, 32), (540, 336, 192, 32)]
# A level-0 game runs 20-40 s; a loaded machine may take longer.
GAME_SECONDS = 120


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if head[12:16] == b"IHDR" else None


# For the end of a game: the number of pixels in each region that differ from
# the reference's (RGB bytes in base64); null once the canvas is gone.
DIFFERING = """
const canvas = document.getElementById('lumovar');
if (!canvas) return null;
const context = canvas.getContext('2d');
return arguments[0].map(([x, y, w, h, expected]) => {
  const got = context.getImageData(x, y, w, h).data;
  const want = atob(expected);
  let differing = 0;
  for (let i = 0, j = 0; i < w * h; ++i, j += 3)
    if (got[4 * i] !== want.charCodeAt(j) || got[4 * i + 1] !== want.charCodeAt(j + 1) ||
        got[4 * i + 2] !== want.charCodeAt(j + 2)) ++differing;
  return differing;
});
"""

STATE = page_state("""
  threads: document.body.dataset.engineThreads || null,
  isolated: self.crossOriginIsolated,
  serviceWorker: document.body.dataset.serviceWorker || null,
  moves: performance.getEntriesByName('lumovar-computer-move').length,
  url: location.href,
""")


class AppTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.page = os.environ.get("LUMOVAR_WEB_PAGE", "")
        need_page(cls.page, "sw.js")
        cls.chromium = find("chromium", "LUMOVAR_CHROMIUM")
        cls.chromedriver = find("chromedriver", "LUMOVAR_CHROMEDRIVER")
        maker = os.environ.get("LUMOVAR_E2E_REFERENCE", "")
        cls.pictures = tempfile.mkdtemp(prefix="lumovar-app-ref-")
        if not os.access(maker, os.X_OK) or subprocess.run([maker, cls.pictures]).returncode != 0:
            raise AssertionError(f"no reference pictures from '{maker}' (LUMOVAR_E2E_REFERENCE): "
                                 "build it with cmake --build build --target lumovar_e2e_reference")
        over = load_png(os.path.join(cls.pictures, "over.png"))
        cls.end_lines = [[x, y, w, h, base64.b64encode(over.rgb_of((w, h, x, y))).decode()]
                         for x, y, w, h in END_LINES]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.pictures, ignore_errors=True)

    def setUp(self):
        self.keep = os.environ.get("LUMOVAR_APP_WORK")
        if self.keep:
            shutil.rmtree(self.keep, ignore_errors=True)
            os.makedirs(self.keep)
        self.work = self.keep or tempfile.mkdtemp(prefix="lumovar-app-")
        self.servers = []
        self.driver = None
        self.netlog = os.path.join(self.work, "netlog.json")

    def tearDown(self):
        if self.driver:
            try:
                self.driver.quit()
            except WebDriverException:
                pass
        for server in self.servers:
            server.close()
        # The logs stay; the profile and any copy of the page are large.
        for scratch in ("profile", "page"):
            shutil.rmtree(os.path.join(self.work, scratch), ignore_errors=True)
        if not self.keep:
            shutil.rmtree(self.work, ignore_errors=True)

    # The browser, the server and the page.

    def serve(self, *flags, page=None):
        server = Server(page or self.page, *flags, log=os.path.join(self.work, f"server-{len(self.servers)}.log"))
        self.servers.append(server)
        return server

    def browser(self):
        self.driver = chrome(os.path.join(self.work, "profile"), window="900,700",
                             # Every request of the browser, its workers' and
                             # service workers' too, which the page's own log
                             # leaves out.
                             flags=["--log-net-log=" + self.netlog],
                             chromium=self.chromium, chromedriver=self.chromedriver)
        self.driver.set_script_timeout(30)
        return self.driver

    def state(self):
        return self.driver.execute_script(STATE)

    def screenshot(self):
        path = os.path.join(self.work, "failure.png")
        try:
            self.driver.save_screenshot(path)
        except WebDriverException:
            return ""
        return f"; screenshot: {path}" if self.keep else ""

    def console(self):
        try:
            return [e["message"] for e in self.driver.get_log("browser")][-20:]
        except WebDriverException:
            return []

    def wait(self, what, condition, seconds=30):
        """Polls condition(state) until it holds; fails with the page's state
        and console otherwise."""
        state, held = poll(self.state, condition, seconds, 0.1)
        if not held:
            self.fail(f"timed out after {seconds} s waiting for {what}; page: {state}; "
                      f"console: {self.console()}{self.screenshot()}")
        return state

    def load(self, url, what="the first picture"):
        self.driver.get(url)
        return self.wait(what, lambda s: s["frames"] and s["threads"])

    def kept(self):
        """Waits until the service worker is registered and active; its scope."""
        self.wait("the service worker's registration", lambda s: s["serviceWorker"] == "registered")
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.ready.then(r => done(r.scope), e => done('failed: ' + e));")

    def offline(self, server):
        """No network for the page and its workers, past the browser's cache;
        the emulation does not reach the service worker's own fetches (a
        file missing from its list came from the network), so the server
        stops too."""
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        server.close()

    def click(self, point):
        left, top = canvas_rect(self.driver)[:2]
        cdp_click(self.driver, point[0] + left, point[1] + top)

    def start_computer_game(self):
        for player in (1, 2):
            self.click(kind_button(player, 1))
        self.click(TOP)

    def play_to_end(self):
        """Two level-0 computers play a whole game: it ends with the native
        game's last message lines, after computer moves, under the arrow."""
        self.start_computer_game()
        differing, _ = poll(lambda: self.driver.execute_script(DIFFERING, self.end_lines),
                            lambda d: d is None or d == [0, 0], GAME_SECONDS, 0.25)
        if differing is None:
            self.fail(f"the canvas is gone during the game; page: {self.state()}")
        state = self.state()
        if differing != [0, 0]:
            self.fail(f"the game did not end in {GAME_SECONDS} s (pixels differing from the finished game's "
                      f"message lines: {differing}); page: {state}; console: {self.console()}{self.screenshot()}")
        # Played, not shown at once: a random game may wipe a side out in a
        # handful of moves, so one move is all that can be asked.
        self.assertGreater(state["moves"], 0, f"a game without computer moves: {state}")
        self.wait("the arrow after the game", lambda s: s["cursor"] == "default", 5)
        return state

    # The cases.

    def test_installable(self):
        server = self.serve("--quiet")
        self.browser()
        self.load(server.url)
        self.kept()
        # Controlled by the service worker from this load on.
        self.load(server.url)
        self.assertTrue(self.driver.execute_script("return !!navigator.serviceWorker.controller"),
                        "the page is not controlled by its service worker after a reload")
        found = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(found.get("url"), server.url + "manifest.webmanifest", f"manifest not linked: {found}")
        self.assertEqual(found.get("errors"), [], "manifest errors")
        # What the browser made of it; the short name and the icons'
        # purposes it does not tell, they are read from the text it loaded.
        parsed = found.get("manifest") or {}
        written = json.loads(found["data"])
        self.assertEqual((parsed.get("name"), written.get("short_name")), ("Lumovar", "Lumovar"))
        self.assertEqual(parsed.get("display"), "kFullscreen")
        self.assertEqual(parsed.get("startUrl"), server.url)
        icons = {icon["url"]: icon for icon in parsed.get("icons", [])}
        written = written.get("icons", [])
        kinds = set()
        for icon in written:
            url = urljoin(found["url"], icon["src"])
            self.assertIn(url, icons, f"icon {icon['src']} not kept by the browser")
            self.assertTrue(url.startswith(server.url), url)
            size = png_size(os.path.join(self.page, url[len(server.url):]))
            self.assertEqual(icon["sizes"], f"{size[0]}x{size[1]}" if size else None,
                             f"{icon['src']} is not the size its entry says")
            for purpose in icon.get("purpose", "any").split():
                kinds.add((icon["sizes"], purpose))
        for need in [("192x192", "any"), ("512x512", "any")]:
            self.assertIn(need, kinds, f"no {need[1]} icon of {need[0]}: {written}")
        self.assertTrue(any(purpose == "maskable" for _, purpose in kinds), f"no maskable icon: {written}")
        errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        print("installability errors:", errors)
        self.assertEqual(errors.get("installabilityErrors"), [])

    def test_offline(self):
        server = self.serve("--quiet")
        self.browser()
        self.load(server.url)
        self.kept()
        self.offline(server)
        self.load(server.url, "the first picture, offline")
        state = self.play_to_end()
        print("offline game:", state)
        # The same without the service worker: only the browser's own cache,
        # switched off, could show the page.
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.getRegistrations().then(rs => Promise.all(rs.map(r => r.unregister())))"
            ".then(() => done(), () => done());")
        try:
            self.driver.get(server.url)
            time.sleep(3)
            state = self.state()
        except WebDriverException as e:
            state = {"frames": None, "error": e.msg}
        print("offline without the service worker:", state)
        self.assertFalse(state["frames"], f"a picture offline with no service worker: {state}")

    def test_isolation_without_headers(self):
        server = self.serve("--quiet", "--no-isolation")
        self.browser()
        first = self.load(server.url)
        print("first load:", first)
        self.assertFalse(first["isolated"])
        self.assertEqual((first["program"], first["threads"]), ("lumovar-web", "1"))
        self.kept()
        second = self.load(server.url, "the first picture of the second load")
        cores = self.driver.execute_script("return navigator.hardwareConcurrency")
        print("second load:", second, "cores:", cores)
        self.assertTrue(second["isolated"], f"the second load is not isolated: {second}")
        self.assertEqual(second["program"], "lumovar-web-threads")
        self.assertGreater(int(second["threads"]), 1, f"{cores} cores")
        self.play_to_end()

    def test_sub_path(self):
        prefix = "/games/lumovar/"
        server = self.serve("--prefix", prefix)
        self.assertTrue(server.url.endswith(prefix), server.url)
        self.browser()
        self.load(server.url)
        self.assertEqual(self.kept(), server.url, "the service worker's scope")
        # The game under the service worker: its answers stay under the path.
        self.load(server.url, "the first picture under the service worker")
        self.play_to_end()
        self.driver.quit()
        self.driver = None
        asked = page_requests(self.netlog, server.url)
        outside = sorted(url for url in asked if not url.startswith(server.url))
        print(f"{len(asked)} addresses asked for by the page, {len(server.paths())} requests at the server; "
              f"outside {prefix}: {outside}")
        self.assertIn(server.url + "README.txt", asked, "the network log misses the service worker's requests")
        self.assertEqual(outside, [])
        self.assertEqual([p for p in server.paths() if not p.startswith(prefix)], [])

    def test_one_origin(self):
        server = self.serve("--quiet")
        self.browser()
        self.load(server.url)
        self.kept()
        self.load(server.url)
        self.start_computer_game()
        self.wait("a computer move", lambda s: s["moves"] >= 1, 30)
        self.driver.quit()
        self.driver = None
        asked = page_requests(self.netlog, server.url)
        foreign = sorted(url for url in asked if origin(url) != origin(server.url))
        print(f"{len(asked)} addresses asked for by the page, its workers and its service worker; "
              f"of other origins: {foreign}")
        # Requests of each kind of thread were seen: the page's script, the
        # worker's font and a file that only the service worker fetches.
        for path in ("page.js", "cell-font.ttf", "README.txt"):
            self.assertIn(server.url + path, asked, "the network log misses a request")
        self.assertEqual(foreign, [])

    def test_strict_content_security_policy(self):
        # A host that allows scripts of its own origin and compiling
        # WebAssembly, nothing else (no eval): the page starts and plays,
        # first from the host and then from its service worker.
        server = self.serve("--quiet", "--csp", "script-src 'self' 'wasm-unsafe-eval'")
        self.browser()
        first = self.load(server.url)
        self.assertIsNone(first["status"])
        self.kept()
        self.load(server.url, "the first picture under the service worker")
        self.start_computer_game()
        self.wait("a computer move", lambda s: s["moves"] >= 1, 30)
        refused = [line for line in self.console() if "Content Security Policy" in line]
        self.assertEqual(refused, [], "the policy refused something")

    def test_other_pages_keep_their_headers(self):
        # A page of the site beside the game, in the service worker's scope:
        # its answers are the host's as sent (here without isolation, which
        # would cut it off from other sites' videos, images and sign-in
        # windows), its own requests too.
        copy = os.path.join(self.work, "page")
        shutil.copytree(self.page, copy)
        with open(os.path.join(copy, "other.html"), "w") as f:
            f.write("<!DOCTYPE html><title>another page of the site</title><p>not the game</p>\n")
        with open(os.path.join(copy, "photo.txt"), "w") as f:
            f.write("a picture of the site's\n")
        server = self.serve("--no-isolation", page=copy)
        self.browser()
        self.load(server.url)
        self.kept()
        self.assertTrue(self.load(server.url, "the first picture under the service worker")["isolated"])
        self.driver.get(server.url + "other.html")
        got = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch('photo.txt').then(r => r.text().then(t => [self.crossOriginIsolated, t,"
            "  r.headers.get('Cross-Origin-Embedder-Policy'), r.headers.get('Cross-Origin-Opener-Policy')]),"
            "  e => 'failed: ' + e).then(done);")
        self.assertEqual(got, [False, "a picture of the site's\n", None, None],
                         "the other page or its request was changed by the service worker")
        self.assertIn("/other.html", self.servers[0].paths(), "the other page did not come from the host")

    def test_cache_order_without_the_clock(self):
        # The first build's cache says it was begun far in the future (as
        # when the clock has since been set back). While the rebuild's
        # worker installs (held by a second tab that is still loading), the
        # old worker tidies its caches: the new cache stays; then the new
        # worker takes over, the old cache goes, and the rebuild plays
        # offline.
        copy = os.path.join(self.work, "page")
        shutil.copytree(self.page, copy)
        server = self.serve("--quiet", page=copy)
        self.browser()
        self.load(server.url)
        self.kept()
        self.load(server.url, "the first picture under the service worker")
        old = self.caches()
        self.assertEqual(len(old), 1)
        self.assertTrue(self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "caches.open(arguments[0]).then(c => c.put(arguments[1], new Response(String(Date.now() + 1e11))))"
            ".then(() => done(true), () => done(false));", old[0], server.url + ".lumovar/begun"))
        first = self.driver.current_window_handle
        marker = self.rebuild(copy)
        self.driver.switch_to.new_window("tab")
        self.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
        self.driver.get(server.url)
        second = self.driver.current_window_handle
        self.driver.switch_to.window(first)
        waiting, found = poll(lambda: (self.workers(), len(self.caches())),
                              lambda w: (w[0][1] or w[0][2]) and w[1] == 2, 30, 0.2)
        self.assertTrue(found, f"no new worker installed: {waiting}")
        # The old worker tidies whenever a page tells it that it has loaded.
        self.driver.execute_script("navigator.serviceWorker.controller.postMessage('loaded')")
        time.sleep(3)
        self.assertEqual(len(self.caches()), 2, f"the installing worker's cache went: {self.caches()}")
        self.driver.switch_to.window(second)
        self.driver.close()
        self.driver.switch_to.window(first)
        workers, taken = poll(self.workers, lambda w: w == ["activated", False, False], 30, 0.2)
        self.assertTrue(taken, f"the new worker did not take over: {workers}")
        new = [name for name in self.caches() if name not in old]
        self.assertEqual(len(new), 1, self.caches())
        self.load(server.url, "the first picture of the rebuild")
        left, _ = poll(self.caches, lambda names: names == new, 20, 0.2)
        self.assertEqual(left, new, "not the rebuild's cache alone")
        self.offline(server)
        self.load(server.url, "the first picture of the rebuild, offline")
        self.assertTrue(self.fetch_text("page.js").endswith(marker), "the rebuild's page.js is not kept")

    # Updates, copies, redirects and first visits: what the service worker
    # caches and answers.

    def rebuild(self, folder, version=None):
        """Changes folder's page.js (a marker at its end) and writes its sw.js
        again as scripts/package-web.sh does, at version or the same one; the
        marker."""
        marker = f"// rebuilt {time.time_ns()}\n"
        with open(os.path.join(folder, "page.js"), "a") as f:
            f.write(marker)
        subprocess.run([sys.executable, WEB_SW, folder, version or sw_version(folder)], check=True)
        return marker

    def fetch_text(self, path):
        """What the page's own fetch of path gets, as text."""
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch(arguments[0]).then(r => r.text()).then(done, e => done('failed: ' + e));", path)

    def workers(self):
        """The registration's active worker's state, and whether one waits or
        installs."""
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.getRegistration().then(r => done("
            "r ? [r.active && r.active.state, !!r.waiting, !!r.installing] : null));")

    def update(self, version=None):
        """A returning player's page whose host has a rebuild with page.js
        changed, at a new version or the same one: the first load finishes
        with the files it started under, also once the new worker controls
        it; the second gets the new file, online and offline, and only the
        new build's cache is left."""
        copy = os.path.join(self.work, "page")
        shutil.copytree(self.page, copy)
        with open(os.path.join(copy, "page.js")) as f:
            before = f.read()
        server = self.serve("--quiet", page=copy)
        self.browser()
        self.load(server.url)
        self.kept()
        self.load(server.url, "the first picture under the service worker")
        old = self.caches()
        now = sw_version(copy)
        marker = self.rebuild(copy, version)
        self.load(server.url, "the first picture after the rebuild")
        self.taken_over(server, old, marker)
        new = [name for name in self.caches() if name not in old]
        self.assertEqual(len(new), 1, self.caches())
        self.assertTrue(self.controlled_by_active(), "the new worker does not control the page")
        self.assertEqual(self.fetch_text("page.js"), before,
                         "a page that started under the old files got another page.js under the new worker")
        self.load(server.url, "the first picture of the second load")
        self.assertTrue(self.fetch_text("page.js").endswith(marker), "the second load has the old page.js")
        left, _ = poll(self.caches, lambda names: names == new, 20, 0.2)
        print(f"caches {old} -> {left}")
        self.assertEqual(left, new, "the old build's cache is left")
        self.offline(server)
        self.load(server.url, "the first picture, offline")
        got = self.fetch_text("page.js")
        self.assertTrue(got.endswith(marker), f"page.js offline ends with {got[-80:]!r}, not the new marker")
        # Named after the scope and the files: the version alone does not
        # tell the builds apart.
        for name, at in [(old[0], now), (new[0], version or now)]:
            self.assertRegex(name, rf"^lumovar-{re.escape(at)} / [0-9a-f]{{16}}$")

    def taken_over(self, server, old, marker):
        """Waits until the rebuild's worker controls the registration: its
        cache whole (its list of files and the rebuild's page.js). Two
        caches and no worker installing do not show it: a new worker whose
        install failed (a file it could not fetch) leaves its cache begun,
        and the old worker goes on; the browser tries the update again at
        the next load, which this then makes."""
        complete = """
const [old, marker, list] = Array.prototype.slice.call(arguments, 0, 3);
const done = arguments[arguments.length - 1];
caches.keys().then(async (keys) => {
  const found = [];
  for (const key of keys) {
    if (old.includes(key)) continue;
    const cache = await caches.open(key);
    const page = await cache.match('page.js');
    if (await cache.match(list) && page && (await page.text()).endsWith(marker)) found.push(key);
  }
  return found;
}).then(done, () => done(null));
"""
        retries = 0
        last = time.monotonic()

        def probe():
            nonlocal retries, last
            state = (self.workers(), self.caches(),
                     self.driver.execute_async_script(complete, old, marker, server.url + ".lumovar/files"))
            if state[0] == ["activated", False, False] and not state[2] and time.monotonic() - last > 3:
                retries += 1
                self.load(server.url, "the first picture of a load that tries the update again")
                last = time.monotonic()
            return state

        state, taken = poll(probe, lambda w: w[0] == ["activated", False, False] and len(w[1]) == 2 and w[2],
                            90, 0.2)
        print(f"the new worker took over after {retries} loads more")
        self.assertTrue(taken, f"no new worker took over: workers, caches, the rebuild's complete caches {state}")

    def test_version_change(self):
        self.update(sw_version(self.page) + "-next")

    def test_same_version_changed_file(self):
        self.update()

    def test_update_waits_for_loading_page(self):
        # A second tab of the page that has not loaded (its scripts held
        # back) keeps the rebuild's worker from taking over; once it is
        # closed, the new worker takes over.
        copy = os.path.join(self.work, "page")
        shutil.copytree(self.page, copy)
        server = self.serve("--quiet", page=copy)
        self.browser()
        self.load(server.url)
        self.kept()
        self.load(server.url, "the first picture under the service worker")
        first = self.driver.current_window_handle
        marker = self.rebuild(copy)
        self.driver.switch_to.new_window("tab")
        self.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
        self.driver.get(server.url)
        second = self.driver.current_window_handle
        self.driver.switch_to.window(first)
        waiting, found = poll(lambda: (self.workers(), len(self.caches())),
                              lambda w: w[0][1] or w[0][2] and w[1] == 2, 30, 0.2)
        self.assertTrue(found, f"no new worker installed: {waiting}")
        # Longer than the old worker's own events may hold the new one.
        time.sleep(15)
        held = self.workers()
        print("while the second tab loads:", held)
        self.assertTrue(held[1] or held[2], f"the new worker took over while a page was loading: {held}")
        self.assertFalse(self.fetch_text("page.js").endswith(marker))
        self.driver.switch_to.window(second)
        self.driver.close()
        self.driver.switch_to.window(first)
        workers, taken = poll(self.workers, lambda w: w == ["activated", False, False], 20, 0.2)
        self.assertTrue(taken, f"the new worker did not take over once the page was closed: {workers}")
        self.assertFalse(self.fetch_text("page.js").endswith(marker), "a page got the new build's page.js")
        self.load(server.url, "the first picture of the load after")
        self.assertTrue(self.fetch_text("page.js").endswith(marker), "the load after has the old page.js")

    def on_demand_kept(self):
        """Waits until the active worker's cache holds the one-thread
        program, which it fetches once a page has loaded; the cache's name."""
        probe = ("const done = arguments[arguments.length - 1];"
                 "caches.keys().then(async (keys) => { for (const k of keys) { const c = await caches.open(k);"
                 "  if (await c.match('lumovar-web.js') && await c.match('lumovar-web.wasm')) return k; }"
                 "  return null; }).then(done, () => done(null));")
        name, found = poll(lambda: self.driver.execute_async_script(probe), bool, 30, 0.2)
        self.assertTrue(found, f"the one-thread program is not kept; caches {self.caches()}")
        return name

    def test_on_demand(self):
        # The one-thread program, which an isolated page does not load: the
        # worker fetches it once the page has loaded, checks it and keeps it,
        # so that the fallback to one thread works offline; another build's
        # file on the host is refused.
        copy = os.path.join(self.work, "page")
        shutil.copytree(self.page, copy)
        server = self.serve(page=copy)
        self.browser()
        self.load(server.url)
        self.kept()
        self.load(server.url, "the first picture under the service worker")
        name = self.on_demand_kept()
        asked = [p for p in server.paths() if p.startswith("/lumovar-web.")]
        self.assertEqual(sorted(asked), ["/lumovar-web.js", "/lumovar-web.wasm"], "not fetched once each")
        size = os.path.getsize(os.path.join(copy, "lumovar-web.js"))
        fetch = ("const done = arguments[arguments.length - 1];"
                 "fetch(arguments[0]).then(r => r.arrayBuffer().then(b => [r.status, b.byteLength]),"
                 "  e => 'failed: ' + e).then(done);")
        # Not kept (dropped here), and the host has another build's file.
        self.assertTrue(self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "caches.open(arguments[0]).then(c => c.delete('lumovar-web.wasm')).then(done, () => done(false));",
            name))
        with open(os.path.join(copy, "lumovar-web.wasm"), "ab") as f:
            f.write(b"\0")
        self.assertEqual(self.driver.execute_async_script(fetch, "lumovar-web.wasm")[0], 503,
                         "another build's file was answered")
        self.offline(server)
        self.assertEqual(self.driver.execute_async_script(fetch, "lumovar-web.js"), [200, size], "not kept")

    def test_one_thread_offline(self):
        # A first visit on an isolating host runs the threaded program; the
        # next start offline, where the threads cannot start (here: no
        # SharedArrayBuffer), plays on one thread from the worker's cache.
        server = self.serve("--quiet")
        self.browser()
        self.assertEqual(self.load(server.url)["program"], "lumovar-web-threads")
        self.kept()
        self.on_demand_kept()
        self.offline(server)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": "delete self.SharedArrayBuffer;"})
        state = self.load(server.url, "the first picture on one thread, offline")
        self.assertEqual(state["program"], "lumovar-web")
        self.play_to_end()

    def test_two_copies(self):
        # Two builds of the page under /a/ and /b/ of one origin, as a site
        # with a beta beside its game has them: another version.
        root = os.path.join(self.work, "page")
        os.makedirs(root)
        with open(os.path.join(root, "index.html"), "w") as f:
            f.write("<!DOCTYPE html><title>two copies</title>\n")
        copies = ["a", "b"]
        for name in copies:
            shutil.copytree(self.page, os.path.join(root, name))
        self.rebuild(os.path.join(root, "b"), sw_version(self.page) + "-beta")
        server = self.serve("--quiet", page=root)
        self.browser()
        urls = [server.url + name + "/" for name in copies]
        for url in urls:
            self.load(url)
            self.assertEqual(self.kept(), url)
            self.load(url, "the first picture under the service worker")
        self.offline(server)
        for url in urls:
            self.load(url, f"the first picture of {url}, offline")
            self.start_computer_game()
            self.wait(f"a computer move at {url}, offline", lambda s: s["moves"] >= 1, 60)
        names = self.caches()
        print("caches:", names)
        self.assertEqual(sorted(name.split(" ")[1] for name in names if name.count(" ") == 2),
                         [f"/{name}/" for name in copies], f"one cache for each copy: {names}")

    def test_redirects_and_ranges(self):
        # The host has moved files inside the page's path: a page address and
        # a file, both answered through the service worker.
        server = self.serve("--redirect", "play=index.html", "--redirect", "font=cell-font.ttf")
        self.browser()
        self.load(server.url)
        self.kept()
        self.load(server.url, "the first picture under the service worker")
        state = self.load(server.url + "play", "the first picture after a redirect")
        self.assertEqual(state["url"], server.url + "index.html")
        self.assertTrue(state["isolated"], f"the page after a redirect is not isolated: {state}")
        self.assertTrue(self.controlled_by_active(), "the page after a redirect is not under the worker")
        got = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "Promise.all(['font', 'cell-font.ttf', 'no-such-file'].map(path => fetch(path).then("
            "  r => r.arrayBuffer().then(b => [r.status, r.redirected, b.byteLength]),"
            "  e => 'failed: ' + e))).then(done);")
        font = os.path.getsize(os.path.join(self.page, "cell-font.ttf"))
        self.assertEqual(got, [[200, True, font], [200, False, font], [404, False, got[2][2]]])
        asked = server.paths()
        for path in ("/play", "/font", "/no-such-file"):
            self.assertIn(path, asked, "not asked of the host")
        # A part of a kept file is the host's to answer (this one sends all).
        fonts = asked.count("/cell-font.ttf")
        got = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch('cell-font.ttf', {headers: {Range: 'bytes=0-9'}}).then("
            "  r => r.arrayBuffer().then(b => [r.status, b.byteLength]), e => 'failed: ' + e).then(done);")
        self.assertIn(got, [[200, font], [206, 10]])
        self.assertEqual(server.paths().count("/cell-font.ttf"), fonts + 1, "a range answered from the cache")

    def test_first_visit(self):
        # A first visit and the load after it ask the host for each file once:
        # the service worker takes what the page has just fetched from the
        # browser's cache, and the one-thread program that the page did not
        # run (the worker's pages are isolated: they run the threaded one)
        # it fetches once, after the page has loaded.
        for flags, ran in [((), "lumovar-web-threads"), (("--no-isolation",), "lumovar-web")]:
            with self.subTest(flags=flags):
                shutil.rmtree(os.path.join(self.work, "profile"), ignore_errors=True)
                server = self.serve(*flags)
                self.browser()
                first = self.load(server.url)
                self.assertEqual(first["program"], ran)
                self.kept()
                second = self.load(server.url, "the first picture under the service worker")
                self.assertEqual(second["program"], "lumovar-web-threads")
                self.on_demand_kept()
                self.driver.quit()
                self.driver = None
                server.close()
                with open(server.log) as f:
                    answers = re.findall(r'"GET (\S+) HTTP/[0-9.]+" (\d+)', f.read())
                files = [name for name in os.listdir(self.page) if name != "sw.js"]
                sent = {}
                for path, status in answers:
                    if status == "200":
                        sent[path] = sent.get(path, 0) + 1
                print(f"{flags}: {len(answers)} requests; files sent more than once: "
                      f"{ {p: n for p, n in sent.items() if n > 1} }; other answers: "
                      f"{sorted((p, s) for p, s in answers if s != '200')}")
                want = {"/" + name: 1 for name in files}
                # The page at its folder's address only: the worker keeps that.
                want.update({"/": 1, "/index.html": 0})
                self.assertEqual({path: sent.get(path, 0) for path in want}, want)
                self.assertEqual(sorted(set(sent) - set(want) - {"/sw.js"}), [], "not a file of the page")

    def caches(self):
        return sorted(self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; caches.keys().then(done, () => done(null));") or [])

    def controlled_by_active(self):
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.getRegistration().then(r => done("
            "!!r && !!navigator.serviceWorker.controller && navigator.serviceWorker.controller === r.active));")


def sw_version(folder):
    """The version that folder's sw.js names its cache with."""
    with open(os.path.join(folder, "sw.js")) as f:
        return re.search(r"^const VERSION = '([^']*)';$", f.read(), re.M).group(1)


def origin(url):
    parts = urlsplit(url)
    return f"{parts.scheme}://{parts.netloc}"


def page_requests(netlog, page):
    """The URLs that the page's origin asked the network for, from Chromium's
    network log: requests it started and those in its frames. Those of the
    browser itself (updates, accounts, the start page) carry neither."""
    with open(netlog) as f:
        log = json.load(f)
    start = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    site = "{0.scheme}://{0.hostname}".format(urlsplit(page))
    asked = set()
    for event in log["events"]:
        params = event.get("params") or {}
        if event["type"] == start and "url" in params and (
                params.get("initiator") == origin(page) or
                params.get("network_isolation_key", "").split(" ")[0] == site):
            asked.add(params["url"])
    return asked


if __name__ == "__main__":
    unittest.main(verbosity=2)
