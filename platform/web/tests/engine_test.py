#!/usr/bin/env python3
"""The web page in one browser engine (LUMOVAR_ENGINE: chromium, firefox or
webkit), driven through engines.py: the same tests in every engine, read
back from screenshots of the canvas against the pictures the native game
composes (lumovar_e2e_reference), with a mouse as the engine gets one from
a user.

Some tests serve a copy of the page with test hooks run before the page's
own scripts, in the page and in its worker: the console of both kept in the
page (WebKitWebDriver hands out none), and stand-ins for a slow save and for
a database that never answers. The copy's service worker is written again
for its files, as scripts/package-web.sh writes it.

Environment (engine.cmake sets it):
  LUMOVAR_ENGINE         chromium, firefox or webkit
  LUMOVAR_WEB_PAGE       the page's folder (./scripts/package-web.sh builds it)
  LUMOVAR_E2E_REFERENCE  the native picture maker
  LUMOVAR_ENGINE_WORK    this test's folder: reference pictures, and a
                         screenshot, the console and what the test saw when
                         it fails

One case: LUMOVAR_ENGINE=firefox python3 engine_test.py EngineTest.test_first_picture
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

# pagetest and engines are imported from the source tree: no __pycache__ is
# left there.
sys.dont_write_bytecode = True
import engines
from pagetest import (BLUE, BOARD, CAPTIONS, COUNTER1, ENDED, HEIGHT, LINE0, LINE2, MESSAGES, NEUTRAL,
                      OPENING, TOP, WHOLE, WIDTH, KeepsFailures, Server, kind_button, load_png, need_page,
                      page_state, poll, wait_still)

HERE = os.path.dirname(os.path.abspath(__file__))
ENGINE = os.environ.get("LUMOVAR_ENGINE", "chromium")
PAGE = os.environ.get("LUMOVAR_WEB_PAGE", os.path.join(HERE, "..", "..", "..", "build-web", "lumovar-web"))
REFERENCE = os.environ.get("LUMOVAR_E2E_REFERENCE", "")
WORK = os.environ.get("LUMOVAR_ENGINE_WORK") or tempfile.mkdtemp(prefix=f"lumovar-{ENGINE}-")
WEB_SW = os.path.join(HERE, "..", "..", "..", "scripts", "web-sw.py")


# A save that takes this long: a deletion asked for meanwhile waits behind it.
SLOW_SAVE_MS = 3000
# How soon the page must show the game when its storage does not answer.
FEW_SECONDS = 15


def cell_point(cell):
    x = 26 * (cell % 19) + 22
    y = 39 * (cell // 19) + 22
    return (x, y + 26) if cell & 1 else (x, y + 13)


STATE = page_state(ENDED + """
  threads: document.body.dataset.engineThreads || null,
  noThreads: document.body.dataset.noThreads || null,
  isolated: self.crossOriginIsolated === true,
  sharedMemory: typeof SharedArrayBuffer === 'function',
  serviceWorker: document.body.dataset.serviceWorker || null,
  controlled: !!(navigator.serviceWorker && navigator.serviceWorker.controller),
  loupe: (() => { const l = document.getElementById('loupe'); return !!l && !l.hidden; })(),
  isolation: document.body.dataset.isolation || null,
  early: canvas ? canvas.dataset.early || null : null,
  navigation: (performance.getEntriesByType('navigation')[0] || {}).type || null,
""")

WORKERS = """
return Promise.all([navigator.serviceWorker.getRegistration(), caches.keys()]).then(([r, caches]) => ({
  active: r && r.active ? r.active.state : null, waiting: !!(r && r.waiting), installing: !!(r && r.installing),
  caches: caches}));
"""

# The page's notes of games given up whose deletion may not be written yet.
GIVEN_UP_NOTES = """
const notes = [];
for (const shelf of [localStorage, sessionStorage]) {
  for (let i = 0; i < shelf.length; ++i) {
    if (shelf.key(i).startsWith('lumovar-given-up:')) notes.push(shelf.getItem(shelf.key(i)));
  }
}
return notes;
"""

# For each picture the page keeps of a slot's game, how many of its pixels
# differ from the canvas's.
KEPT_PICTURES = """
const now = new Uint32Array(document.getElementById('lumovar').getContext('2d')
    .getImageData(0, 0, 768, 512).data.buffer);
return Object.keys(localStorage).filter((k) => k.startsWith('lumovar-picture:')).map((k) => {
  const kept = LumovarKeptPicture.read(localStorage, k, () => true);
  return kept ? new Uint32Array(kept.data.buffer).filter((w, i) => w !== now[i]).length : -1;
});
"""

# When the page last saw the pointer, in ms since the epoch.
LAST_EVENT = """
window.lumovarLastEvent = 0;
for (const type of ['pointermove', 'pointerdown', 'pointerup'])
  addEventListener(type, () => { window.lumovarLastEvent = performance.timeOrigin + performance.now(); }, true);
return true;
"""

CANVAS_RECT = """
const r = document.getElementById('lumovar').getBoundingClientRect();
return [r.left, r.top, r.width, r.height];
"""

# ---- Test hooks, in a copy of the page only ----

# Before the page's scripts: its console and its worker's, kept in the page.
HOOK_PAGE = """// Test hook, never shipped: the console of the page and of its worker.
'use strict';
(function () {
  const kept = window.lumovarConsole = [];
  for (const level of ['log', 'info', 'warn', 'error']) {
    const real = console[level].bind(console);
    console[level] = (...args) => { kept.push([level, args.map(String).join(' ')]); real(...args); };
  }
  const hooks = self.lumovarTestHooks || {};
  if (hooks.refusedTabStorage) {
    // localStorage and sessionStorage throw, as in some private modes.
    for (const name of ['localStorage', 'sessionStorage']) {
      Object.defineProperty(window, name, {
        configurable: true,
        get() { throw new DOMException('refused by a test stand-in', 'SecurityError'); },
      });
    }
  }
  const Real = window.Worker;
  window.Worker = class extends Real {
    constructor(url, options) {
      super(url, options);
      this.addEventListener('message', (e) => {
        if (e.data && e.data.type === 'test-console') kept.push([e.data.level, e.data.text]);
      });
    }
  };
})();
"""

# First in the game's worker: its console to the page, and the stand-ins
# named in self.lumovarTestHooks.
HOOK_WORKER = """// Test hook, never shipped: the worker's console, and stand-ins.
'use strict';
(function () {
  for (const level of ['log', 'info', 'warn', 'error']) {
    const real = console[level].bind(console);
    console[level] = (...args) => {
      postMessage({type: 'test-console', level: level, text: args.map(String).join(' ')});
      real(...args);
    };
  }
  const hooks = self.lumovarTestHooks || {};
  if (hooks.slowSave) {
    // Every save keeps its transaction busy for this long (reads of a key
    // that is never there), so a deletion asked for meanwhile waits.
    const ms = hooks.slowSave;
    IDBTransaction.prototype.commit = function () {};  // it ends when its reads do
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      const store = this;
      const until = performance.now() + ms;
      const spin = () => {
        if (performance.now() < until) store.get(-1).onsuccess = spin;
      };
      spin();
      return request;
    };
  }
  if (hooks.silentDatabase) {
    // A database that never answers: no success, no error, no block.
    const silent = () => {
      const request = new EventTarget();
      request.result = undefined;
      request.error = null;
      request.readyState = 'pending';
      return request;
    };
    IDBFactory.prototype.open = silent;
    IDBFactory.prototype.deleteDatabase = silent;
  }
})();
"""


def hooked_copy(folder, page_before="", worker_before="", **hooks):
    """A copy of the page in folder with the test hooks (and the stand-ins
    hooks names: slowSave=MS, silentDatabase=True, silentThreads=True,
    refusedTabStorage=True), its service worker written again for its
    files. page_before and worker_before are a test's own scripts, run after
    the hooks and before the page's and the worker's own."""
    shutil.copytree(PAGE, folder)
    with open(os.path.join(folder, "test-hook-page.js"), "w") as f:
        f.write(f"self.lumovarTestHooks = {json.dumps(hooks)};\n" + HOOK_PAGE + page_before)
    with open(os.path.join(folder, "test-hook-worker.js"), "w") as f:
        f.write(f"self.lumovarTestHooks = {json.dumps(hooks)};\n" + HOOK_WORKER + worker_before)
    index = os.path.join(folder, "index.html")
    with open(index) as f:
        html = f.read()
    first = html.index("<script src=")
    with open(index, "w") as f:
        f.write(html[:first] + '<script src="test-hook-page.js"></script>\n' + html[first:])
    if hooks.get("silentThreads"):
        # The engine's threads' workers load and never answer.
        with open(os.path.join(folder, "lumovar-web-threads.worker.js"), "w") as f:
            f.write("// Test stand-in: a thread that never starts.\nself.onmessage = () => {};\n")
    worker = os.path.join(folder, "worker.js")
    with open(worker) as f:
        code = f.read()
    with open(worker, "w") as f:
        f.write("importScripts('test-hook-worker.js');\n" + code)
    rewrite_service_worker(folder)
    return folder


def sw_version(folder):
    with open(os.path.join(folder, "sw.js")) as f:
        for line in f:
            if line.startswith("const VERSION = "):
                return line.split("'")[1]
    raise AssertionError(f"no version in {folder}/sw.js")


def rewrite_service_worker(folder, version=None):
    subprocess.run([sys.executable, WEB_SW, folder, version or sw_version(folder)], check=True)


def setUpModule():
    if os.environ.get("LUMOVAR_ENGINE_WORK"):
        shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK, exist_ok=True)


class EnginePage(KeepsFailures, unittest.TestCase):
    """A server and a browser of ENGINE for each test, both gone afterwards,
    and the ways to read and press the page; a failure keeps a screenshot,
    the console and the notes."""

    references = None

    @classmethod
    def reference(cls, name):
        if cls.references is None:
            folder = os.path.join(WORK, "reference")
            os.makedirs(folder, exist_ok=True)
            if not os.access(REFERENCE, os.X_OK):
                raise AssertionError(f"no reference maker at '{REFERENCE}' (LUMOVAR_E2E_REFERENCE)")
            subprocess.run([REFERENCE, folder], check=True)
            names = ["first", "started", "over", "prompt"] + [f"human-{n}" for n in range(1, 9)]
            cls.references = {n: load_png(os.path.join(folder, n + ".png")) for n in names}
            with open(os.path.join(folder, "human.txt")) as f:
                cls.references["human cells"] = [int(line) for line in f]
        return cls.references[name]

    def setUp(self):
        need_page(PAGE, "sw.js")
        self.work = WORK
        self.browser = None
        self.notes = []
        self.copies = 0

    def tearDown(self):
        if self.browser:
            engines.cleanup(self.browser)
            self.browser = None

    def note(self, text):
        print(text, flush=True)
        self.notes.append(text)

    def keep_failure(self):
        if self.browser:
            try:
                self.browser.save_screenshot(os.path.join(self.work, "failure.png"))
            except Exception as e:
                print(f"no failure screenshot: {e}")
            try:
                with open(os.path.join(self.work, "console.txt"), "w") as f:
                    for level, text in self.browser.console():
                        f.write(f"{level} {text}\n")
                    # A hooked copy's own record, the worker's lines too.
                    for level, text in self.kept_console():
                        f.write(f"(hook) {level} {text}\n")
            except Exception as e:
                print(f"no console: {e}")
        with open(os.path.join(self.work, "notes.txt"), "w") as f:
            f.write("\n".join(self.notes) + "\n")
        print(f"the failure's screenshot, console and notes are in {self.work}")

    # ---- The page and its browser ----

    def copy(self, page_before="", worker_before="", **hooks):
        self.copies += 1
        folder = os.path.join(self.work, f"page-{self.copies}")
        shutil.rmtree(folder, ignore_errors=True)  # an earlier case's, when several run in one process
        return hooked_copy(folder, page_before, worker_before, **hooks)

    def serve(self, folder=None, isolation=True):
        server = Server(folder or PAGE, "--quiet", *([] if isolation else ["--no-isolation"]))
        self.addCleanup(server.close)
        return server

    def open(self, folder=None, isolation=True):
        """The page served from folder in a new browser; its server."""
        server = self.serve(folder, isolation)
        self.browser = engines.open_browser(ENGINE, self.work)
        self.browser.get(server.url)
        return server

    def state(self):
        return self.browser.script(STATE)

    def kept_console(self):
        """The console as the page's test hook kept it (a hooked copy)."""
        return [tuple(e) for e in self.browser.script("return window.lumovarConsole || []")]

    def wait(self, condition, timeout, what):
        state, said = poll(self.state, lambda s: "met" if condition(s) else "fault" if s["status"] else None,
                           timeout, 0.1)
        if said == "fault":
            self.fail(f"the page shows a fault while waiting for {what}: {state['status']}")
        if not said:
            self.fail(f"timed out after {timeout} s waiting for {what}; page state {state}")
        return state

    def started(self, timeout=30):
        return self.wait(lambda s: s["frames"] and s["program"], timeout, "the first picture")

    def shot(self):
        return self.browser.canvas_shot()

    def wait_picture(self, reference, regions=(WHOLE,), timeout=20, what="the picture"):
        """Waits until every region of the canvas on the screen equals the
        reference's; the shot."""
        shot, held = poll(self.shot, lambda s: all(s.differing(reference, r) == 0 for r in regions), timeout, 0.2)
        if not held:
            counts = [shot.differing(reference, r) for r in regions]
            self.fail(f"timed out after {timeout} s waiting for {what}: {counts} pixels differ in {list(regions)}; "
                      f"page state {self.state()}")
        return shot

    def settle(self, quiet=0.5, timeout=10):
        wait_still(lambda: self.state()["frames"], quiet, timeout)

    # Canvas pixels to the viewport: the middle of pixel (x, y).
    def client(self, x, y):
        left, top, width, height = self.browser.script(CANVAS_RECT)
        return left + (x + 0.5) * width / WIDTH, top + (y + 0.5) * height / HEIGHT

    def click(self, x, y, button=0):
        cx, cy = self.client(x, y)
        self.browser.pointer("move", cx, cy)
        self.browser.pointer("down", cx, cy, button)
        self.browser.pointer("up", cx, cy, button)

    def move(self, x, y):
        self.browser.pointer("move", *self.client(x, y))

    def start_people(self):
        """Two humans: player 1 to move."""
        self.click(*kind_button(1, 0))
        self.click(*kind_button(2, 0))
        self.click(*TOP)
        # Presses count once the first turn has begun.
        self.wait_picture(self.reference("started"), [MESSAGES], 10, "player 1 to move")

    def reloaded_into_isolation(self):
        """Waits, touching nothing, for the page's own load into isolation,
        which must come at least 2 s after the last pointer event (LAST_EVENT
        installed before); the new load's state."""
        pressed = self.browser.script("return window.lumovarLastEvent")
        state = self.wait(lambda s: s["isolation"] in ("reloaded", "refused") and s["frames"], 40,
                          "the load into isolation")
        waited = (self.browser.script("return performance.timeOrigin") - pressed) / 1000
        self.note(f"{ENGINE}: loaded again {waited:.1f} s after the last pointer event: {state}")
        self.assertGreaterEqual(waited, 2, "the page loaded again while the player was acting")
        self.assertEqual(state["isolation"], "reloaded", f"the load was not isolated: {state}")
        return state

    def assert_threads_where_shared_memory(self, state):
        """The threaded program where the engine has shared memory; else one
        thread, for that reason."""
        if state["sharedMemory"]:
            self.assertEqual(state["program"], "lumovar-web-threads")
            self.assertGreater(int(state["threads"]), 1)
        else:
            self.assertEqual((state["program"], state["threads"]), ("lumovar-web", "1"))
            self.assertIn("SharedArrayBuffer", state["noThreads"] or "")

    def place(self, n):
        """The human game's n-th placement (1-8), as the native one made it."""
        cell = self.reference("human cells")[n - 1]
        self.click(*cell_point(cell))
        self.wait_picture(self.reference(f"human-{n}"), what=f"the picture after placement {n} (cell {cell})")



class EngineTest(EnginePage):

    def test_first_picture(self):
        first = self.reference("first")
        self.open()
        state = self.started()
        self.note(f"{ENGINE}: {state['program']} with {state['threads']} engine threads, isolated "
                  f"{state['isolated']}, SharedArrayBuffer {state['sharedMemory']}")
        self.assertEqual(self.browser.script("return document.title"), "Lumovar")
        self.assertEqual(self.browser.script("return window.devicePixelRatio"), 1)
        self.assertEqual(self.browser.script(CANVAS_RECT)[2:], [WIDTH, HEIGHT])
        self.settle()
        shot = self.shot()
        self.assertEqual((shot.width, shot.height), (WIDTH, HEIGHT))
        self.assertEqual(shot.differing(first), 0, "the first picture differs from the native one")

    def test_threads_or_one_thread_said(self):
        # Isolated by its host: the engine's threads where the engine has
        # shared memory; elsewhere one thread, said once in the console and
        # on the page.
        self.open(self.copy())
        state = self.started()
        self.assertTrue(state["isolated"], "the page is not cross-origin isolated under the isolation headers")
        said = [text for level, text in self.kept_console() if "one thread" in text]
        self.note(f"{ENGINE}: {state['program']}, {state['threads']} engine threads, no threads: "
                  f"{state['noThreads']}; console: {said}")
        if state["sharedMemory"]:
            self.assertEqual(state["program"], "lumovar-web-threads")
            self.assertGreater(int(state["threads"]), 1)
            self.assertIsNone(state["noThreads"])
            self.assertEqual(said, [])
        else:
            self.assertEqual(state["program"], "lumovar-web")
            self.assertEqual(state["threads"], "1")
            self.assertIn("SharedArrayBuffer", state["noThreads"] or "")
            self.assertEqual(len(said), 1, f"not said once: {said}")
            self.assertIn("SharedArrayBuffer", said[0])

    def test_threads_from_the_first_game(self):
        # A host without the isolation headers: the first load plays on one
        # thread. Once the service worker is there, the page loads again by
        # itself while the game waits for the player, now isolated, and the
        # game goes on from the same picture, shown before the program.
        self.open(isolation=False)
        first = self.started()
        self.assertFalse(first["isolated"])
        self.assertEqual(first["program"], "lumovar-web")
        # A human game under way, kept as it goes.
        self.browser.script(LAST_EVENT)
        self.start_people()
        self.place(1)
        before = self.shot()
        state = self.reloaded_into_isolation()
        self.assertEqual(state["early"], "kept", "the kept picture was not shown before the program")
        self.assertTrue(state["isolated"])
        self.wait_picture(before, timeout=10, what="the same game after the load")
        self.assert_threads_where_shared_memory(state)
        # The game plays on; no second load.
        self.browser.script("window.lumovarSameDocument = true; return true")
        self.place(2)
        time.sleep(3)
        self.assertTrue(self.browser.script("return window.lumovarSameDocument === true"),
                        "the page loaded again a second time")

    def test_a_changed_setup_comes_back_in_isolation(self):
        # A setup is not kept as a game is: the page carries it across its
        # load into isolation as the player's events, which the next load's
        # program takes before its first picture. The setup comes back as it
        # was, with no picture of another setup in between, and plays as
        # chosen.
        self.open(isolation=False)
        self.started()
        self.browser.script(LAST_EVENT)
        self.click(*kind_button(2, 0))  # two people instead of a person and the computer
        self.move(300, 200)
        self.settle()
        before = self.shot()
        state = self.reloaded_into_isolation()
        self.assertEqual(state["early"], "kept", "the setup's picture was not shown before the program")
        self.wait_picture(before, timeout=10, what="the same setup after the load")
        self.assertEqual(int(self.state()["frames"]), 1, "the program showed another picture before the setup")
        self.assert_threads_where_shared_memory(state)
        # Two people: the second placement is a person's too.
        self.click(*TOP)
        self.wait_picture(self.reference("started"), [MESSAGES], 10, "player 1 to move")
        self.place(1)
        self.place(2)

    def test_threads_that_never_start(self):
        # The threaded program's main waits for its threads: when they never
        # answer the page plays on one thread within seconds, and says why.
        first = self.reference("first")
        self.open(self.copy(silentThreads=True))
        if not self.browser.script("return typeof SharedArrayBuffer === 'function'"):
            self.skipTest(f"{ENGINE}: no SharedArrayBuffer, so no threads to wait for")
        begun = time.monotonic()
        state = self.started(timeout=30)
        self.note(f"{ENGINE}: the first picture {time.monotonic() - begun:.1f} s after the load; "
                  f"{state['program']}, no threads: {state['noThreads']}")
        self.assertEqual((state["program"], state["threads"]), ("lumovar-web", "1"))
        self.assertIn("did not start", state["noThreads"] or "")
        said = [text for level, text in self.kept_console() if "one thread" in text]
        self.assertEqual(len(said), 1, f"not said once: {said}")
        self.wait_picture(first, what="the first picture on one thread")

    def test_opening(self):
        started = self.reference("started")
        self.open()
        self.started()
        # Player 2 the computer at level 1, then "ＧＡＭＥ": player 1 to move.
        self.click(*kind_button(2, 2))
        self.click(*TOP)
        self.wait_picture(started, what="the started game")
        self.click(*cell_point(OPENING))
        poll(self.shot, lambda s: s.differing(started, COUNTER1) > 0, 10, 0.1)
        shot = self.wait_picture(started, [LINE0], 20, "player 1 to move again")
        self.assertGreater(shot.differing(started, COUNTER1), 0, "player 1's counter did not change")
        self.assertNotEqual(shot.pixel(*cell_point(OPENING)), started.pixel(*cell_point(OPENING)),
                            f"cell {OPENING} is still empty")

    def test_end_by_right_button(self):
        first, prompt = self.reference("first"), self.reference("prompt")
        server = self.open()
        self.started()
        self.settle()
        self.click(*NEUTRAL, button=2)
        self.wait_picture(prompt, what="Ｅ Ｎ Ｄ？ after a right press in setup")
        self.click(*TOP)  # "Ｙ Ｅ Ｓ"
        self.wait(lambda s: s["ended"], 10, "the notice that the game has ended")
        self.assertIsNone(self.browser.script("return document.getElementById('lumovar')"), "the canvas is still there")
        text = self.browser.script("return document.getElementById('ended').innerText")
        self.assertIn("Lumovar has ended.", text)
        # Its link plays again, in setup.
        self.browser.script("document.querySelector('#ended a').click()")
        self.started()
        self.wait_picture(first, what="setup after playing again")
        self.browser.get(server.url)
        self.started()
        self.wait_picture(first, what="setup after a new load")

    def test_human_game(self):
        self.open()
        self.started()
        self.start_people()
        for n in range(1, 9):
            self.place(n)

    def test_computer_game(self):
        over = self.reference("over")
        self.open()
        self.started()
        begun = time.monotonic()
        self.click(*kind_button(1, 1))
        self.click(*kind_button(2, 1))
        self.click(*TOP)
        self.wait_picture(over, [LINE0], 150, "END GAME !!")
        self.wait_picture(over, [LINE2], 5, "NEW GAME ?")
        self.note(f"{ENGINE}: two level-0 computers played to the end in {time.monotonic() - begun:.1f} s")
        self.assertEqual(self.state()["cursor"], "default")

    def play_three(self):
        """A human game after three placements; its server."""
        server = self.open()
        self.started()
        self.start_people()
        for n in (1, 2, 3):
            self.place(n)
        self.settle()
        return server

    def test_kept_across_reload_and_closed_tab(self):
        # Each time the kept game's picture, which the page kept as it went,
        # shows before the program is there, the same as the program's.
        server = self.play_three()
        for what, way in (("a reload", self.browser.reload),
                          ("a closed tab", lambda: self.browser.new_tab(server.url))):
            with self.subTest(after=what):
                way()
                state = self.started()
                self.wait_picture(self.reference("human-3"), timeout=10, what=f"the kept game after {what}")
                self.assertEqual(state["early"], "kept", f"no kept picture before the program after {what}")
                self.assertIn(0, self.browser.script(KEPT_PICTURES),
                              "no kept picture is the program's picture of the game")
        # It plays on.
        self.place(4)

    def test_kept_across_browser_restart(self):
        server = self.play_three()
        try:
            self.browser.restart()
        except engines.Unsupported as e:
            self.skipTest(str(e))
        self.browser.get(server.url)
        self.started()
        self.wait_picture(self.reference("human-3"), timeout=10, what="the kept game after a restart")
        self.place(4)

    def test_offline_start(self):
        first = self.reference("first")
        server = self.open()
        self.started()
        self.wait(lambda s: s["serviceWorker"] == "registered", 20, "the service worker's registration")
        ready = self.browser.script("return navigator.serviceWorker.ready.then((r) => !!r.active)")
        self.assertTrue(ready)
        self.browser.get(server.url)
        self.wait(lambda s: s["frames"] and s["program"] and s["controlled"], 30, "a load under the service worker")
        server.close()
        emulated = self.browser.offline()
        self.note(f"{ENGINE}: the server stopped; the engine's own offline mode: {emulated}")
        self.browser.get(server.url)
        self.started()
        self.wait_picture(first, what="the first picture offline")

    def test_update_taken_over(self):
        # A rebuild at a new version, on the host while the player has the
        # page: a later load runs the new files, online and then offline.
        folder = os.path.join(self.work, "page-update")
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(PAGE, folder)
        server = self.open(folder)
        self.started()
        self.wait(lambda s: s["serviceWorker"] == "registered", 20, "the service worker's registration")
        self.browser.script("return navigator.serviceWorker.ready.then(() => true)")
        self.browser.get(server.url)
        self.wait(lambda s: s["frames"] and s["controlled"], 30, "a load under the service worker")
        marker = f"// rebuilt {time.time_ns()}\n"
        with open(os.path.join(folder, "page.js"), "a") as f:
            f.write(marker)
        rewrite_service_worker(folder, sw_version(folder) + "-next")
        version = sw_version(folder)
        # One load finds the new worker, which takes over once that page
        # has loaded; the next load runs the new files.
        self.browser.get(server.url)
        self.started()
        workers, taken = poll(lambda: self.browser.script(WORKERS),
                              lambda w: w["active"] == "activated" and not w["waiting"] and not w["installing"] and
                              any(name.startswith(f"lumovar-{version} ") for name in w["caches"]), 90, 0.25)
        self.assertTrue(taken, f"the rebuild's worker did not take over: {workers}")

        def runs_the_rebuild():
            self.browser.get(server.url)
            self.started()
            return self.browser.script("return fetch('page.js').then((r) => r.text())").endswith(marker)
        self.assertTrue(runs_the_rebuild(), "the load after the new worker took over ran the old page.js")
        server.close()
        self.browser.offline()
        self.assertTrue(runs_the_rebuild(), "offline, the page ran another page.js than the rebuilt one")

    # An ended game stays ended: giving up (END or NEW GAME, then "Ｙ Ｅ Ｓ")
    # while a save is still being written, then a load at once, starts in
    # setup; the page's note of the game given up goes once it is deleted,
    # and the next game in that slot is kept as usual.
    def give_up_during_a_slow_save(self, command):
        first = self.reference("first")
        server = self.open(self.copy(slowSave=SLOW_SAVE_MS))
        self.started()
        self.start_people()
        self.place(1)
        # The placement's save is long over: each step below starts its own.
        time.sleep(SLOW_SAVE_MS / 1000 + 0.5)
        if command == "END":
            self.click(*NEUTRAL, button=2)
        else:
            self.click(*TOP)  # "NEW GAME"
        self.wait_picture(self.reference("prompt"), [CAPTIONS], 5, "the prompt's \"Ｙ Ｅ Ｓ\" and \" Ｎ  Ｏ \"")
        self.click(*TOP)  # "Ｙ Ｅ Ｓ"
        # After END a new load starts afresh; after NEW GAME setup keeps the
        # players' kinds as chosen, so the board and "SELECT PLAYER !!" tell.
        if command == "END":
            self.wait(lambda s: s["ended"], 10, "the notice that the game has ended")
            regions = [WHOLE]
        else:
            regions = [BOARD, LINE0]
            self.wait_picture(first, regions, 10, "setup after NEW GAME")
        self.browser.get(server.url)
        self.started()
        self.settle()
        self.wait_picture(first, regions, 5, "setup on the next load, not the game given up")
        notes, cleared = poll(lambda: self.browser.script(GIVEN_UP_NOTES), lambda n: not n, 5, 0.1)
        self.assertTrue(cleared, f"the page still notes a game given up once it is deleted: {notes}")
        self.start_people()
        self.place(1)
        # The start's save, then the placement's, each a slow one.
        time.sleep(2 * SLOW_SAVE_MS / 1000 + 0.5)
        self.browser.get(server.url)
        self.started()
        self.wait_picture(self.reference("human-1"), timeout=10, what="the game played after giving up, kept")

    def test_ended_stays_ended_after_end(self):
        self.give_up_during_a_slow_save("END")

    def test_ended_stays_ended_after_new_game(self):
        self.give_up_during_a_slow_save("NEW GAME")

    def test_plays_where_the_tabs_storage_refuses(self):
        # localStorage and sessionStorage throw: the game plays, a game given
        # up goes, and the next one is kept across a reload.
        first = self.reference("first")
        server = self.open(self.copy(refusedTabStorage=True))
        self.started()
        refused = self.browser.script(
            "try { localStorage.length; return false; } catch (e) { "
            "try { sessionStorage.length; return false; } catch (e) { return true; } }")
        self.assertTrue(refused, "the page's localStorage and sessionStorage did not refuse")
        self.start_people()
        self.place(1)
        self.click(*TOP)  # "NEW GAME"
        self.wait_picture(self.reference("prompt"), [CAPTIONS], 5, "the prompt's \"Ｙ Ｅ Ｓ\" and \" Ｎ  Ｏ \"")
        self.click(*TOP)  # "Ｙ Ｅ Ｓ"
        self.wait_picture(first, [BOARD, LINE0], 10, "setup after NEW GAME")
        self.start_people()
        self.place(1)
        self.settle()
        self.browser.get(server.url)
        self.started()
        self.wait_picture(self.reference("human-1"), timeout=10, what="the game kept across a reload")

    def test_never_a_blank_page(self):
        # A database that never answers: the game shows within a few seconds
        # and the console says that it cannot be kept.
        first = self.reference("first")
        folder = self.copy(silentDatabase=True)
        server = self.serve(folder)
        self.browser = engines.open_browser(ENGINE, self.work)
        begun = time.monotonic()
        self.browser.get(server.url)
        self.wait(lambda s: s["frames"] and s["program"], FEW_SECONDS, "the first picture without storage")
        self.note(f"{ENGINE}: the first picture {time.monotonic() - begun:.1f} s after the load began")
        self.wait_picture(first, timeout=5, what="the first picture without storage")
        said = [text for level, text in self.kept_console() if "cannot be kept" in text]
        self.assertTrue(said, f"the console does not say why the game is not kept: {self.kept_console()}")
        self.note(f"console: {said}")
        # And it plays.
        self.start_people()
        self.place(1)

    def test_touch_lifts_to_place(self):
        # A finger aims first (the loupe shows where) and places when it
        # lifts.
        try:
            self.browser = engines.open_browser(ENGINE, self.work)
            self.browser.set_viewport(1024, 768, 2)
        except engines.Unsupported as e:
            self.skipTest(str(e))
        server = self.serve()
        self.browser.get(server.url)
        self.started()
        self.assertEqual(self.browser.script("return window.devicePixelRatio"), 2)
        try:
            for point in (kind_button(1, 0), kind_button(2, 0), TOP):
                x, y = self.client(*point)
                self.browser.touch("down", x, y)
                self.browser.touch("up", x, y)
        except engines.Unsupported as e:
            self.skipTest(str(e))
        self.wait_picture_scaled(self.reference("started"), [MESSAGES], "player 1 to move, by touch")
        cell = self.reference("human cells")[0]
        x, y = self.client(*cell_point(cell))
        # Down beside the cell, then slid onto it: aimed, not placed.
        self.browser.touch("down", x - 30, y)
        self.browser.touch("move", x, y)
        self.wait(lambda s: s["loupe"], 5, "the loupe under a resting finger")
        time.sleep(0.5)
        shot = self.shot()
        self.assertEqual((shot.width, shot.height), (2 * WIDTH, 2 * HEIGHT))
        self.assertNotEqual(shot.pixel(2 * cell_point(cell)[0], 2 * cell_point(cell)[1]), BLUE,
                            f"a resting finger placed on cell {cell}")
        self.browser.touch("up", x, y)
        self.wait(lambda s: not s["loupe"], 5, "the loupe to go")
        self.wait_picture_scaled(self.reference("human-1"), [WHOLE], f"cell {cell} placed as a click places it")

    def wait_picture_scaled(self, reference, regions, what):
        """wait_picture at a device pixel ratio of 2: each game pixel a
        2 x 2 block, read at its top left."""
        shot, held = poll(lambda: scaled_down(self.shot()),
                          lambda s: all(s.differing(reference, r) == 0 for r in regions), 10, 0.2)
        self.assertTrue(held, f"timed out waiting for {what}: "
                              f"{[shot.differing(reference, r) for r in regions]} pixels differ in {regions}")


def scaled_down(picture):
    """A 2 x 2 picture's top left pixel of each block."""
    rgb = bytearray()
    for y in range(0, picture.height, 2):
        row = picture.rgb[3 * y * picture.width:3 * (y + 1) * picture.width]
        for x in range(0, picture.width, 2):
            rgb += row[3 * x:3 * x + 3]
    return type(picture)(picture.width // 2, picture.height // 2, bytes(rgb))


if __name__ == "__main__":
    unittest.main(verbosity=2)
