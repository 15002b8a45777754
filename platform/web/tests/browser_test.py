#!/usr/bin/env python3
"""The web page in headless Chromium, driven through chromedriver with real
input events and read back from screenshots of its canvas, against the
pictures the native game composes (lumovar_e2e_reference).

Environment (browser.cmake sets it):
  LUMOVAR_WEB_PAGE       the page's folder (./scripts/package-web.sh builds it)
  LUMOVAR_E2E_REFERENCE  the native picture maker
  LUMOVAR_BROWSER_WORK   this test's folder: reference pictures, and a
                         screenshot, the page's console and what the test saw
                         when it fails
  LUMOVAR_WEB_TEST_HOOKS the folder of the test-only program lumovar-web-trap
                         (./scripts/package-web.sh builds it)
  LUMOVAR_CHROMIUM, LUMOVAR_CHROMEDRIVER   default chromium and chromedriver
                         on PATH (Debian's packages)

One case: python3 browser_test.py BrowserTest.test_first_picture
"""
import contextlib
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By

# pagetest is imported from the source tree: no __pycache__ is left there.
sys.dont_write_bytecode = True
from pagetest import (BLUE, BOTTOM, CAPTIONS, COUNTER1, COUNTER2, ENDED, GREEN, HEIGHT, LINE0, LINE1, LINE2,
                      MAGENTA, MESSAGES, NEUTRAL, OPENING, REST, STRIP, STRIP_POINT, TOP, WHOLE, WIDTH,
                      KeepsFailures, Server, canvas_rect, canvas_shot, cdp_mouse, chrome, console, kind_button,
                      load_png, need_page, page_state, poll, wait_still)

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.environ.get("LUMOVAR_WEB_PAGE", os.path.join(HERE, "..", "..", "..", "build-web", "lumovar-web"))
REFERENCE = os.environ.get("LUMOVAR_E2E_REFERENCE", "")
# The page's one-thread program with a trap after 40 ticks, never shipped.
TRAP = os.environ.get("LUMOVAR_WEB_TEST_HOOKS",
                      os.path.join(HERE, "..", "..", "..", "build-web", "test-hooks"))
WORK = os.environ.get("LUMOVAR_BROWSER_WORK") or tempfile.mkdtemp(prefix="lumovar-browser-")

ILLEGAL = 9  # empty, and nobody may place there at the start


def cell_point(cell):
    x = 26 * (cell % 19) + 22
    y = 39 * (cell // 19) + 22
    return (x, y + 26) if cell & 1 else (x, y + 13)


# ---- Scripts the page runs ----

# Before the page's own scripts: every long task of the main thread, the
# buffered ones included.
LONG_TASKS = """
window.lumovarLongTasks = [];
try {
  new PerformanceObserver((list) => {
    for (const e of list.getEntries())
      window.lumovarLongTasks.push({start: e.startTime, duration: e.duration, name: e.name});
  }).observe({type: 'longtask', buffered: true});
} catch (e) {
  window.lumovarLongTasksError = String(e);
}
"""

# Every value the canvas's cursor takes, with when and at which picture.
WATCH_CURSOR = """
window.lumovarCursors = [];
const canvas = document.getElementById('lumovar');
new MutationObserver(() => {
  const list = window.lumovarCursors;
  const now = canvas.style.cursor;
  if (!list.length || list[list.length - 1].cursor !== now)
    list.push({cursor: now, at: performance.now(), frames: Number(canvas.dataset.frames || 0)});
}).observe(canvas, {attributes: true, attributeFilter: ['style']});
"""

# One pixel of every picture that reaches the canvas, from now on.
WATCH_PIXEL = """
window.lumovarPixels = [];
const canvas = document.getElementById('lumovar');
const context = canvas.getContext('2d');
const [x, y] = arguments;
new MutationObserver(() => {
  window.lumovarPixels.push(Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
}).observe(canvas, {attributes: true, attributeFilter: ['data-frames']});
"""

STATE = page_state(ENDED + """
  threads: document.body.dataset.engineThreads || null,
  isolated: self.crossOriginIsolated,
  firstPicture: (performance.getEntriesByName('lumovar-first-picture')[0] || {startTime: null}).startTime,
""")


# ---- The page in a browser ----

def setUpModule():
    # What an earlier run left (its failure screenshots above all) goes.
    if os.environ.get("LUMOVAR_BROWSER_WORK"):
        shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK, exist_ok=True)


class Page:
    """One browser on one page; positions are in canvas pixels."""

    def __init__(self, url, work, scale=1, before=None):
        self.url = url
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=work)
        self.driver = chrome(self.profile, scale=scale, window="1024,768")
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": LONG_TASKS})
        if before:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before})
        self.driver.get(url)

    def close(self):
        if self.driver is None:
            return
        try:
            self.driver.quit()
        finally:
            self.driver = None
            shutil.rmtree(self.profile, ignore_errors=True)

    def state(self):
        return self.driver.execute_script(STATE)

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def canvas(self):
        return self.driver.find_element(By.ID, "lumovar")

    def shot(self):
        return canvas_shot(self.driver)

    def rect(self):
        return canvas_rect(self.driver)

    def client(self, x, y):
        """The middle of canvas pixel (x, y) in the viewport's coordinates."""
        left, top, width, height = self.rect()
        return left + (x + 0.5) * width / WIDTH, top + (y + 0.5) * height / HEIGHT

    # Left presses inside the canvas go through WebDriver's own actions, as a
    # user's would. Its viewport positions are whole CSS pixels: the first
    # one inside canvas pixel (x, y), as the canvas may lie at half a pixel.
    def _actions(self, x, y):
        left, top, width, height = self.rect()
        actions = ActionBuilder(self.driver, duration=0)
        actions.pointer_action.move_to_location(math.ceil(left + x * width / WIDTH),
                                                math.ceil(top + y * height / HEIGHT))
        return actions

    def move(self, x, y):
        self._actions(x, y).perform()

    def click(self, x, y):
        actions = self._actions(x, y)
        actions.pointer_action.pointer_down().pointer_up()
        actions.perform()

    # The right button, and the pointer outside the canvas: Chromium's own
    # input events through the DevTools protocol.
    def mouse(self, kind, x, y, button="none", buttons=0):
        cdp_mouse(self.driver, kind, *self.client(x, y), button, buttons)

    def right_click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, "right", 2)
        self.mouse("mouseReleased", x, y, "right", 0)

    def tap(self, x, y):
        """A finger's tap: no move comes before it."""
        cx, cy = self.client(x, y)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [{"x": cx, "y": cy}]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def settle(self, quiet=0.4, timeout=10):
        """Waits until no new picture came for `quiet` seconds; the last picture."""
        wait_still(lambda: self.state()["frames"], quiet, timeout)
        return self.shot()

    def console(self):
        return console(self.driver)


class PageTest(KeepsFailures, unittest.TestCase):
    """Starts a server and a browser for each test, both gone afterwards;
    keeps screenshots and the console of a failure."""

    references = None

    def setUp(self):
        need_page(PAGE)
        self.work = WORK
        os.makedirs(self.work, exist_ok=True)
        self.pages = []
        self.notes = []

    @classmethod
    def reference(cls, name):
        if cls.references is None:
            folder = os.path.join(WORK, "reference")
            os.makedirs(folder, exist_ok=True)
            if not REFERENCE:
                raise AssertionError("LUMOVAR_E2E_REFERENCE is not set")
            subprocess.run([REFERENCE, folder], check=True)
            cls.references = {n: load_png(os.path.join(folder, n + ".png"))
                              for n in ("first", "started", "over", "prompt")}
        return cls.references[name]

    def note(self, text):
        """Says what the test saw: on its output, and in the failure notes."""
        print(text, flush=True)
        self.notes.append(text)

    def serve(self, folder=None, isolation=True):
        server = Server(folder or PAGE, "--quiet", *([] if isolation else ["--no-isolation"]))
        self.addCleanup(server.close)
        self.assertTrue(server.url.startswith("http://127.0.0.1:"), f"the server said {server.url!r}")
        return server.url

    def open(self, folder=None, isolation=True, scale=1, before=None):
        """The page, served from folder, in a new browser; before runs
        ahead of the page's own scripts."""
        url = self.serve(folder, isolation)
        page = Page(url, self.work, scale, before)
        self.pages.append(page)
        self.addCleanup(page.close)
        return page

    def started(self, page, timeout=30):
        """The page once the game is up and its first picture shown."""
        self.wait(page, lambda s: s["frames"] and s["program"], timeout, "the first picture")
        return page

    def wait(self, page, condition, timeout, what, every=0.1, what_else=None):
        """Polls the page's state until condition(state) holds; the state.
        what_else() tells more when it does not."""
        state, said = poll(page.state, lambda s: "met" if condition(s) else "fault" if s["status"] else None,
                           timeout, every)
        if said == "fault":
            self.fail(f"the page shows a fault while waiting for {what}: {state['status']}")
        if not said:
            more = f"; {what_else()}" if what_else else ""
            self.fail(f"timed out after {timeout} s waiting for {what}; page state {state}{more}")
        return state

    def wait_shot(self, page, condition, timeout, what):
        """Takes screenshots until condition(shot) holds; that shot."""
        shot, held = poll(page.shot, condition, timeout, 0.2)
        if not held:
            self.fail(f"timed out after {timeout} s waiting for {what}; page state {page.state()}")
        return shot

    def wait_picture(self, page, reference, regions, timeout, what):
        """Waits until every region of the canvas equals the reference's."""
        try:
            return self.wait_shot(page, lambda shot: all(shot.differing(reference, r) == 0 for r in regions),
                                  timeout, what)
        except AssertionError as e:
            shot = page.shot()
            counts = [shot.differing(reference, r) for r in regions]
            raise AssertionError(f"{e}; {counts} pixels differ in the regions {regions}") from None

    @contextlib.contextmanager
    def keeping(self):
        """Within a subTest: keeps the pages' state when it fails."""
        try:
            yield
        except BaseException:
            self.keep_failure()
            raise

    def keep_failure(self):
        for i, page in enumerate(self.pages):
            if page.driver is None:
                continue
            suffix = "" if i == 0 else f"-{i + 1}"
            try:
                page.driver.get_screenshot_as_file(os.path.join(self.work, f"failure{suffix}.png"))
                with open(os.path.join(self.work, f"failure-canvas{suffix}.png"), "wb") as f:
                    f.write(page.canvas().screenshot_as_png)
            except Exception as e:
                print(f"no failure screenshot of page {i + 1}: {e}")
            with open(os.path.join(self.work, f"console{suffix}.txt"), "w") as f:
                for entry in page.console():
                    f.write(f"{entry.get('level', '')} {entry.get('message', '')}\n")
        with open(os.path.join(self.work, "notes.txt"), "w") as f:
            f.write("\n".join(self.notes) + "\n")
        print(f"failure screenshots and the page's console are in {self.work}")

    # Game set-ups through the screen, as a player makes them.
    def start_game(self, page, kind1, kind2, bonus=False):
        page.click(*kind_button(1, kind1))
        page.click(*kind_button(2, kind2))
        if bonus:
            before = page.settle().pixel(*STRIP_POINT)
            page.click(*STRIP_POINT)
            now = page.settle().pixel(*STRIP_POINT)
            self.assertNotEqual(now, before, "the strip did not light up: no strength bonus")
        page.click(*TOP)


class BrowserTest(PageTest):

    def test_first_picture(self):
        first = self.reference("first")
        page = self.started(self.open())
        state = page.state()
        self.note(f"first picture {state['firstPicture']:.0f} ms after navigation start "
                  f"({state['program']}, {state['threads']} engine threads)")
        self.assertEqual(page.driver.title, "Lumovar")
        self.assertEqual(page.script("return window.devicePixelRatio"), 1)
        self.assertEqual(page.rect()[2:], [WIDTH, HEIGHT])
        self.assertEqual(page.script("const c = document.getElementById('lumovar');"
                                     "return [c.width, c.height]"), [WIDTH, HEIGHT])
        shot = page.settle()
        self.assertEqual((shot.width, shot.height), (WIDTH, HEIGHT))
        self.assertEqual(shot.differing(first), 0, "the first picture differs from the native one")

        # At a device pixel ratio of 2 every canvas pixel is a 2 x 2 block of
        # its own colour, crisp, never smoothed; at 1.5 the window holds the
        # picture once (1024 x 768 device pixels), one screen pixel to its
        # pixel.
        for scale, block in ((2, 2), (1.5, 1)):
            with self.subTest(scale=scale), self.keeping():
                page = self.started(self.open(scale=scale))
                self.assertEqual(page.script("return window.devicePixelRatio"), scale)
                self.assertEqual([round(v, 3) for v in page.rect()[2:]],
                                 [round(WIDTH * block / scale, 3), round(HEIGHT * block / scale, 3)])
                big = page.settle()
                self.assertEqual((big.width, big.height), (block * WIDTH, block * HEIGHT))
                wrong = []
                for y in range(HEIGHT):
                    for x in range(WIDTH):
                        want = first.pixel(x, y)
                        shown = {big.pixel(block * x + dx, block * y + dy)
                                 for dx in range(block) for dy in range(block)}
                        if shown != {want}:
                            wrong.append((x, y, want, sorted(shown)))
                self.assertEqual(len(wrong), 0, f"{len(wrong)} pixels not shown as {block} x {block} blocks "
                                                f"of their colour, e.g. {wrong[:5]}")
                page.close()

    def test_hover_kinds_and_a_human_placement(self):
        first, started = self.reference("first"), self.reference("started")
        page = self.started(self.open())
        self.assertEqual(page.settle().pixel(531, 412), GREEN)
        page.move(*TOP)
        shot = page.settle()
        self.assertEqual(shot.pixel(531, 412), MAGENTA, "no hover mark on the top button")
        page.move(*BOTTOM)
        shot = page.settle()
        self.assertEqual(shot.pixel(531, 452), MAGENTA, "no hover mark on the bottom button")
        self.assertEqual(shot.pixel(531, 412), GREEN, "the top button's mark stayed")

        # A press held on the canvas and let go outside it: the canvas keeps
        # the pointer, so the game sees the release and the next press goes
        # where it lands (here the strip, which lights up).
        page.mouse("mouseMoved", *NEUTRAL)
        page.mouse("mousePressed", *NEUTRAL, "left", 1)
        page.mouse("mouseMoved", -40, 600, "left", 1)
        page.mouse("mouseReleased", -40, 600, "left", 0)
        before = page.settle()
        self.assertEqual(before.pixel(*STRIP_POINT), GREEN)
        page.click(*STRIP_POINT)
        self.assertNotEqual(page.settle().pixel(*STRIP_POINT), GREEN,
                            "a press on the strip after a release outside the canvas did not reach it")
        page.click(*STRIP_POINT)
        self.assertEqual(page.settle().differing(first, STRIP), 0, "the second press did not put the strip out")

        # A release that the browser never reported, over the canvas: the
        # next event's buttons say none is held, and the game lets go too, so
        # the press that follows reaches the strip.
        page.mouse("mouseMoved", *NEUTRAL)
        page.mouse("mousePressed", *NEUTRAL, "left", 1)
        page.mouse("mouseMoved", NEUTRAL[0] + 20, NEUTRAL[1], "none", 0)
        self.assertEqual(page.settle().pixel(*STRIP_POINT), GREEN)
        page.click(*STRIP_POINT)
        self.assertNotEqual(page.settle().pixel(*STRIP_POINT), GREEN,
                            "a press on the strip after a release the browser lost did not reach it")
        page.click(*STRIP_POINT)
        self.assertEqual(page.settle().differing(first, STRIP), 0, "the second press did not put the strip out")

        # Player 2 the computer at level 1, then "ＧＡＭＥ": player 1 to move.
        page.click(*kind_button(2, 2))
        page.click(*TOP)
        self.wait_picture(page, started, [MESSAGES, CAPTIONS], 10, "the started game's messages")
        shot = page.settle()
        self.assertEqual(shot.differing(started), 0, "the started game differs from the native picture")

        # A press on an empty cell where nobody may place: only the
        # instruction line changes.
        page.move(*cell_point(ILLEGAL))
        before = page.settle()
        self.assertEqual(before.differing(started, MESSAGES), 0)
        frames = page.state()["frames"]
        page.click(*cell_point(ILLEGAL))
        self.wait(page, lambda s: s["frames"] > frames, 10, "a picture after the illegal press")
        after = page.settle()
        self.assertGreater(after.differing(before, LINE1), 0, "the instruction line did not change")
        self.assertEqual(after.differing_outside(before, LINE1), 0, "an illegal press changed more than its line")

        # The opening at cell 102: the panel is player 1's, the counters move,
        # and the computer answers until player 1 is to move again. Its answer
        # may turn the panel, so the cell's colour is taken from every picture.
        empty = started.pixel(*cell_point(OPENING))
        page.script(WATCH_PIXEL, *cell_point(OPENING))
        page.click(*cell_point(OPENING))
        self.wait_shot(page, lambda shot: shot.differing(started, COUNTER1) > 0, 10, "player 1's counter to change")
        shot = self.wait_picture(page, started, [LINE0, LINE1], 20, "player 1 to move again")
        colours = [tuple(c) for c in page.script("return window.lumovarPixels")]
        self.note(f"cell {OPENING} in the pictures after the press: {colours}")
        self.assertTrue(colours and colours[0] == BLUE, f"cell {OPENING} was not player 1's first: {colours}")
        self.assertNotEqual(shot.pixel(*cell_point(OPENING)), empty)
        for name, region in (("player 1's", COUNTER1), ("player 2's", COUNTER2), ("the empty cells'", REST)):
            self.assertGreater(shot.differing(started, region), 0, f"{name} counter did not change")

    def test_end_prompt_and_playing_again(self):
        first, prompt = self.reference("first"), self.reference("prompt")
        page = self.started(self.open())
        page.settle()
        frames = page.state()["frames"]
        # Beside the canvas the right button is the browser's.
        page.right_click(-60, 100)
        time.sleep(0.5)
        self.assertEqual(page.state()["frames"], frames, "a right press beside the canvas reached the game")
        page.right_click(*NEUTRAL)
        self.wait_picture(page, prompt, [WHOLE], 10, "Ｅ Ｎ Ｄ？ after a right press in setup")
        # "Ｙ Ｅ Ｓ" with a finger's tap, which comes with no move before it.
        page.tap(*TOP)
        self.wait(page, lambda s: s["ended"], 10, "the notice that the game has ended")
        self.assertIsNone(page.script("return document.getElementById('lumovar')"), "the canvas is still there")
        link = page.driver.find_element(By.CSS_SELECTOR, "#ended a")
        self.assertTrue(link.is_displayed())
        self.note(f"ended: {page.driver.find_element(By.ID, 'ended').text!r}")
        link.click()
        self.started(page)
        self.assertFalse(page.state()["ended"])
        self.assertEqual(page.settle().differing(first), 0, "the game started again differs from the first picture")

    def play_to_the_end(self, page, kind1, kind2, bonus=False, timeout=150):
        over = self.reference("over")
        begun = time.monotonic()
        self.start_game(page, kind1, kind2, bonus)
        self.wait_picture(page, over, [LINE0], timeout, "END GAME !!")
        self.wait_picture(page, over, [LINE2], 5, "NEW GAME ?")
        self.note(f"the game took {time.monotonic() - begun:.1f} s, {page.state()['frames']} pictures")

    def test_computers_play_to_the_end(self):
        page = self.started(self.open())
        self.play_to_the_end(page, 1, 1)
        self.assertEqual(page.state()["cursor"], "default")

    def cursors(self, page):
        return page.script("return window.lumovarCursors")

    def test_cursors_of_a_computer_game(self):
        prompt = self.reference("prompt")
        page = self.started(self.open())
        page.script(WATCH_CURSOR)
        self.start_game(page, 6, 6, bonus=True)
        self.wait(page, lambda s: [c["cursor"] for c in self.cursors(page)].count("wait") >= 4, 30,
                  "four searches")
        # A right press during the game: the prompt, under the arrow, holds it.
        page.right_click(*NEUTRAL)
        self.wait_picture(page, prompt, [MESSAGES, CAPTIONS], 10, "Ｅ Ｎ Ｄ？ during the game")
        held = len(self.cursors(page))
        state = page.state()
        self.assertEqual(state["cursor"], "default", "no arrow over the prompt")
        time.sleep(1)
        self.assertEqual(page.state()["frames"], state["frames"], "the game went on under the prompt")
        # " Ｎ  Ｏ ": the game goes on where it was, to its end.
        page.click(*BOTTOM)
        over = self.reference("over")
        self.wait_picture(page, over, [LINE0], 150, "END GAME !!")
        self.wait_picture(page, over, [LINE2], 5, "NEW GAME ?")
        cursors = self.cursors(page)
        values = [c["cursor"] for c in cursors]
        self.note(f"{len(values)} cursor changes; before the prompt {values[:9]}..., "
                  f"around it {values[held - 3:held + 3]}, last {values[-3:]}")
        thinking = [b["at"] - a["at"] for a, b in zip(cursors, cursors[1:]) if a["cursor"] == "wait"]
        thinking.sort()
        self.note(f"hourglass shown {len(thinking)} times, {thinking[0]:.0f} to {thinking[-1]:.0f} ms, "
                  f"median {thinking[len(thinking) // 2]:.0f} ms")
        # Outside the prompt each search shows the hourglass, its placement's
        # turning the arrow with a small hourglass, and the arrow follows.
        follows = {"default": "wait", "wait": "progress", "progress": "default"}
        for part in (values[:held - 1], values[held + 1:]):
            for a, b in zip(part, part[1:]):
                self.assertEqual(b, follows.get(a), f"{a} then {b} in {values}")
        self.assertEqual(values[0], "wait")
        self.assertEqual(values[-1], "default")
        self.assertIn("progress", values[held:], "the game did not go on after “ Ｎ  Ｏ ”")

    def test_main_thread_stays_free(self):
        page = self.started(self.open())
        state = page.state()
        self.note(f"isolated: {state['isolated']}, program {state['program']}, engine threads {state['threads']}, "
                  f"first picture at {state['firstPicture']:.0f} ms")
        self.assertTrue(state["isolated"])
        self.assertEqual(state["program"], "lumovar-web-threads")
        self.assertGreater(int(state["threads"]), 1)
        self.assertIsNone(page.script("return window.lumovarLongTasksError || null"))
        begun = page.script("return performance.now()")
        self.play_to_the_end(page, 6, 6, bonus=True)
        finished = page.script("return performance.now()")
        tasks = page.script("return window.lumovarLongTasks")
        for t in tasks:
            self.note(f"long task at {t['start']:.0f} ms: {t['duration']:.0f} ms ({t['name']})")
        self.note(f"{len(tasks)} long tasks on the main thread; the game ran from {begun:.0f} to {finished:.0f} ms")
        # The watch itself sees a long task of the page's own (one that
        # WebDriver runs directly is not reported).
        page.script("setTimeout(() => { const end = performance.now() + 120; while (performance.now() < end); })")
        self.wait(page, lambda s: any(t["start"] >= finished and t["duration"] >= 100
                                      for t in page.script("return window.lumovarLongTasks")),
                  10, "the observer to see a task of 120 ms")
        during = [t for t in tasks if t["start"] + t["duration"] >= begun and t["start"] <= finished]
        self.assertEqual(during, [], "tasks longer than 50 ms on the main thread during the game")

    def test_without_isolation(self):
        page = self.started(self.open(isolation=False))
        state = page.state()
        self.note(f"isolated: {state['isolated']}, program {state['program']}, engine threads {state['threads']}")
        self.assertFalse(state["isolated"])
        self.assertEqual(page.script("return document.body.dataset.isolated"), "false")
        self.assertEqual(state["program"], "lumovar-web")
        self.assertEqual(state["threads"], "1")
        self.play_to_the_end(page, 1, 2)

    def test_missing_files(self):
        # The file taken away, and whether the page is isolated (which
        # program it loads).
        # (A missing file of the threaded program falls back to one thread:
        # test_threads_that_cannot_start.)
        for missing, isolation in (("cell-font.ttf", True), ("cell-font.ttf", False),
                                   ("lumovar-web.wasm", False)):
            with self.subTest(missing=missing, isolation=isolation), self.keeping():
                folder = os.path.join(self.work, "without-" + missing)
                shutil.rmtree(folder, ignore_errors=True)
                shutil.copytree(PAGE, folder)
                os.remove(os.path.join(folder, missing))
                page = self.open(folder, isolation)
                state = self.wait(page, lambda s: s["status"], 30, "a fault on the page")
                time.sleep(0.5)  # any later message would replace it
                state = page.state()
                text = state["status"]
                self.note(f"without {missing}: {text!r}")
                self.assertIn(missing, text)
                self.assertIn("could not be loaded", text, "a missing file is not reported as such")
                self.assertNotIn("\n", text)
                # Plain text, and a link that starts the game again.
                links = page.script("return Array.from(document.getElementById('status').children,"
                                    " e => [e.tagName, e.textContent, e.href])")
                self.assertEqual(links, [["A", "Start it again", page.url]], "no way back from the fault")
                self.assertTrue(page.driver.find_element(By.ID, "status").is_displayed())
                self.assertFalse(page.canvas().is_displayed(), "an empty canvas is shown beside the fault")
                self.assertEqual(state["frames"], 0)
                page.close()

    def test_old_browsers(self):
        # A browser without something the game needs: one plain line that
        # names it, in place of the game, and nothing thrown first.
        for removed, named in (("window.PointerEvent", "pointer events"),
                               ("window.WebAssembly", "WebAssembly"),
                               ("window.Worker", "Web Workers")):
            with self.subTest(removed=removed), self.keeping():
                page = self.open(before=f"delete {removed};")
                state = self.wait(page, lambda s: s["status"], 20, "the line that names what is missing")
                self.note(f"without {removed}: {state['status']!r}")
                self.assertIn(f"no {named}", state["status"])
                self.assertNotIn("\n", state["status"])
                self.assertEqual(page.script("return document.getElementById('status').children.length"), 0)
                self.assertIsNone(page.script("return document.getElementById('lumovar')"), "the canvas is shown")
                thrown = [e["message"] for e in page.console() if "Uncaught" in e["message"]]
                self.assertEqual(thrown, [], "an error was thrown")
                page.close()
        # Safari 13's media queries tell their changes only through
        # addListener: the page plays there, and refits.
        page = self.started(self.open(before="delete MediaQueryList.prototype.addEventListener;"
                                             "delete MediaQueryList.prototype.removeEventListener;"))
        self.assertEqual(page.settle().differing(self.reference("first")), 0)
        thrown = [e["message"] for e in page.console() if "Uncaught" in e["message"]]
        self.assertEqual(thrown, [], "an error was thrown")

    def copy_page(self, name):
        folder = os.path.join(self.work, name)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(PAGE, folder)
        return folder

    def test_threads_that_cannot_start(self):
        # An isolated page whose threaded program cannot start plays on one
        # thread, and the console says why.
        def refuse_memory(folder):
            path = os.path.join(folder, "lumovar-web-threads.js")
            with open(path) as f:
                text = f.read()
            self.assertIn("new WebAssembly.Memory(", text)
            with open(path, "w") as f:
                f.write(text.replace("new WebAssembly.Memory(", "(() => { throw new RangeError("
                                     "'WebAssembly.Memory(): could not allocate memory'); })("))

        def break_threads(folder):
            with open(os.path.join(folder, "lumovar-web-threads.worker.js"), "w") as f:
                f.write("throw new Error('no workers inside workers here');\n")

        def remove(name):
            return lambda folder: os.remove(os.path.join(folder, name))

        first = self.reference("first")
        for name, spoil in (("memory refused", refuse_memory), ("its threads fail", break_threads),
                            ("no threaded program", remove("lumovar-web-threads.wasm")),
                            ("no threaded script", remove("lumovar-web-threads.js")),
                            ("no thread script", remove("lumovar-web-threads.worker.js"))):
            with self.subTest(name), self.keeping():
                folder = self.copy_page("threads-" + name.replace(" ", "-"))
                spoil(folder)
                page = self.started(self.open(folder))
                state = page.state()
                why = page.script("return document.body.dataset.noThreads || null")
                warned = [e["message"] for e in page.console() if "threads could not start" in e["message"]]
                self.note(f"{name}: {state['program']}, {state['threads']} thread; why: {why!r}; console {warned}")
                self.assertTrue(state["isolated"])
                self.assertEqual((state["program"], state["threads"]), ("lumovar-web", "1"))
                self.assertTrue(why, "the page does not say why it plays on one thread")
                self.assertTrue(warned, "the console does not say why it plays on one thread")
                self.assertIsNone(state["status"])
                self.assertEqual(page.settle().differing(first), 0)
                page.click(*kind_button(2, 2))
                page.click(*TOP)
                self.wait_picture(page, self.reference("started"), [MESSAGES, CAPTIONS], 10, "the started game")
                page.close()

    def test_crash_during_play(self):
        # The test program traps in its 41st tick, in the middle of a game
        # between computers: the picture stays, one line says the game
        # stopped and starts it again, and the console has the reason.
        folder = self.copy_page("trap")
        for ext in ("js", "wasm"):
            shutil.copyfile(os.path.join(TRAP, f"lumovar-web-trap.{ext}"), os.path.join(folder, f"lumovar-web.{ext}"))
        # The game's generator is seeded from the clock, and a game between
        # level-0 players can end before the trap's tick: one fixed seed
        # whose game lasts.
        worker = os.path.join(folder, "worker.js")
        with open(worker) as f:
            source = f.read()
        with open(worker, "w") as f:
            f.write("Date.now = () => 1767225600000;\n" + source)
        page = self.started(self.open(folder, isolation=False))
        self.assertEqual(page.state()["program"], "lumovar-web")
        self.start_game(page, 1, 1)
        self.wait(page, lambda s: page.script("return !document.getElementById('stopped').hidden"), 30,
                  "the line that says the game stopped", every=0.1)
        line = page.driver.find_element(By.ID, "stopped")
        self.note(f"stopped: {line.text!r}")
        self.assertIn("stopped", line.text)
        self.assertTrue(line.is_displayed())
        self.assertTrue(page.canvas().is_displayed(), "the picture went")
        self.assertIsNone(page.state()["status"], "a fault line besides the stop")
        reasons = [e["message"] for e in page.console() if "the game stopped" in e["message"]]
        self.note(f"console: {reasons}")
        self.assertTrue(reasons and "unreachable" in reasons[0], "the console does not give the reason")
        self.assertFalse([e for e in page.console() if "could not start" in e["message"]])
        # The picture is the game's last: nothing more reaches the program.
        shot = page.settle()
        self.assertGreater(shot.differing(self.reference("first")), 0, "no game on the picture")
        frames = page.state()["frames"]
        page.click(*BOTTOM)
        time.sleep(0.5)
        self.assertEqual(page.state()["frames"], frames, "the stopped program still answers")
        # The link starts it again: a new game plays.
        line.find_element(By.TAG_NAME, "a").click()
        self.started(page)
        self.assertTrue(page.script("return document.getElementById('stopped').hidden"))
        self.assertEqual(page.settle().differing(self.reference("first")), 0)
        page.click(*kind_button(2, 2))
        page.click(*TOP)
        self.wait_picture(page, self.reference("started"), [MESSAGES, CAPTIONS], 10, "a new game")

    def said(self, page):
        return page.script("return Array.from(document.querySelectorAll('#said p'), p => p.textContent)")

    def test_messages_for_assistive_technology(self):
        page = self.started(self.open())
        canvas = page.canvas()
        # An application, which a screen reader leaves its keys to (keys_test.py).
        self.assertEqual(canvas.get_attribute("role"), "application")
        self.assertTrue(canvas.get_attribute("aria-label"))
        self.assertEqual(page.script("return document.getElementById('said').getAttribute('aria-live')"), "polite")
        # The live region says what the message area shows, line by line.
        steps = [("setup", None, ["SELECT PLAYER !!"])]
        self.wait(page, lambda s: self.said(page) == steps[0][2], 10, "the setup's line")
        page.click(*kind_button(2, 2))
        page.click(*TOP)
        self.wait_picture(page, self.reference("started"), [MESSAGES], 10, "the started game")
        self.wait(page, lambda s: self.said(page) == ["Blue: TURN !", "Put Panel !"], 5, "the turn's lines")
        page.click(*cell_point(ILLEGAL))
        self.wait(page, lambda s: self.said(page) == ["Blue: TURN !", "Don't put !"], 5, "the refusal")
        page.right_click(*NEUTRAL)
        # A command clears the area first: the prompt stands alone.
        self.wait(page, lambda s: self.said(page) == ["Ｅ Ｎ Ｄ？"], 5, "the prompt", what_else=lambda: self.said(page))
        page.click(*BOTTOM)
        self.wait(page, lambda s: self.said(page) == ["Blue: TURN !", "Put Panel !"], 5, "the turn again")
        self.note(f"said: {self.said(page)}")
        # The game kept across a reload says the same again.
        time.sleep(0.5)
        page.driver.refresh()
        self.started(page)
        self.wait(page, lambda s: self.said(page) == ["Blue: TURN !", "Put Panel !"], 10, "the kept game's lines",
                  what_else=lambda: self.said(page))
        # A whole game between computers: the result, as the area shows it.
        page.right_click(*NEUTRAL)
        page.click(*TOP)
        self.wait(page, lambda s: s["ended"], 10, "the ended notice")
        self.assertEqual(page.script("return document.activeElement && document.activeElement.id"), "ended",
                         "the ended notice does not take the focus")
        page.driver.find_element(By.CSS_SELECTOR, "#ended a").click()
        self.started(page)
        self.play_to_the_end(page, 1, 1)
        said = self.said(page)
        self.note(f"after the game: {said}")
        self.assertEqual(said[0], "END GAME !!")
        self.assertIn(said[1], ("Blue: WIN !!", "Red: WIN !!", "DRAWN GAME !!"))
        self.assertEqual(said[2:], ["NEW GAME ?"])
        # The winner said is the one the picture shows.
        swatch = page.settle().pixel(552, 316)
        self.assertEqual({BLUE: "Blue: WIN !!", (246, 90, 90): "Red: WIN !!"}.get(swatch, "DRAWN GAME !!"), said[1])

    def test_fault_at_start(self):
        # A font file that arrives but is no font: the program's entry point
        # catches the font's error, and the page and its console show it.
        folder = os.path.join(self.work, "broken-font")
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(PAGE, folder)
        with open(os.path.join(folder, "cell-font.ttf"), "wb") as f:
            f.write(b"not a font")
        page = self.open(folder)
        state = self.wait(page, lambda s: s["status"], 30, "the entry point's fault on the page")
        self.note(f"with a broken font: {state['status']!r}")
        self.assertIn("/lumovar/cell-font.ttf", state["status"])
        self.assertTrue(page.driver.find_element(By.ID, "status").is_displayed())
        self.assertFalse(page.canvas().is_displayed(), "an empty canvas is shown beside the fault")
        logged = [entry["message"] for entry in page.console() if "cell-font.ttf" in entry["message"]]
        self.assertTrue(logged, "the console does not show the fault")
        self.assertEqual(state["frames"], 0)
        page.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
