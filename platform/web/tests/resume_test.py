#!/usr/bin/env python3
"""A game in the web page survives a reload, a closed tab and a restart of
the browser, in headless Chromium driven through chromedriver.

What the page keeps is read from its IndexedDB by the test, in the bytes the
program writes (the Kept class below): the game's state tells the test when
a human is to move and where, and its picture is what the page must show
again. Every document of a tab also gets, before its own scripts, a watch
that copies what is kept before its worker can take it up (after a reload of
its own, once the page before has let go of it: that page's worker runs on
until it is gone) and the first picture the page then shows, and that can
reload the page at the moment a computer starts thinking or a panel has
turned.

The generator's seed comes from the time of day, so a game with reloads is
compared with the same kept game taken up once in a second browser and played
there without any: both must make the same moves, end with the same result
and show the same last picture.

Environment (resume.cmake sets it):
  LUMOVAR_WEB_PAGE       the page's folder (./scripts/package-web.sh builds it)
  LUMOVAR_E2E_REFERENCE  the native picture maker (the first picture)
  LUMOVAR_CLI            the native lumovar-cli (a human's legal placements)
  LUMOVAR_RESUME_WORK    this test's folder: on a failure, screenshots, the
                         pages' consoles and what the test saw
  LUMOVAR_CHROMIUM, LUMOVAR_CHROMEDRIVER   default chromium and chromedriver
                         on PATH (Debian's packages)

One case: python3 resume_test.py ResumeTest.test_reloads_mid_move_and_mid_flip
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
import zlib

# pagetest is imported from the source tree: no __pycache__ is left there.
sys.dont_write_bytecode = True
from pagetest import (ENDED, HEIGHT, LINE0, NEUTRAL, KeepsFailures, Picture, STRIP_POINT, Server, TOP, WIDTH, canvas_rect, cdp_click,
                      cdp_mouse, chrome, console, decode_png, kind_button, load_png, need_page, page_state,
                      poll)
from selenium.webdriver.common.by import By

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.environ.get("LUMOVAR_WEB_PAGE", os.path.join(HERE, "..", "..", "..", "build-web", "lumovar-web"))
REFERENCE = os.environ.get("LUMOVAR_E2E_REFERENCE", "")
CLI = os.environ.get("LUMOVAR_CLI", "")
WORK = os.environ.get("LUMOVAR_RESUME_WORK") or tempfile.mkdtemp(prefix="lumovar-resume-")


# States of the game (the program's numbering).
HUMAN, NEW_PROMPT, END_PROMPT, OVER, SETUP = 0, 1, 2, 3, 4
THINKING, FLIPPING = 110, 121

CONSOLE_GONE = "could not be taken up"
CONSOLE_NO_STORAGE = "cannot be kept across a reload"

WEB_SW = os.path.join(HERE, "..", "..", "..", "scripts", "web-sw.py")

# Stand-ins that a copy of the page runs in its game's worker before its own
# code (see ResumeTest.page_with).
# Every write holds its transaction for a second, as a slow disk would.
SLOW_WRITES = """
(() => {
  const put = IDBObjectStore.prototype.put;
  IDBTransaction.prototype.commit = function () {};
  IDBObjectStore.prototype.put = function (...args) {
    const request = put.apply(this, args);
    const store = this;
    const end = Date.now() + 1000;
    const spin = () => { if (Date.now() < end) store.get(-1).onsuccess = spin; };
    spin();
    return request;
  };
})();
"""
# A database that never answers.
SILENT_DATABASE = """
IDBFactory.prototype.open = function () { return {}; };
"""
# A database that opens a second and a half late.
SLOW_DATABASE = """
(() => {
  const open = IDBFactory.prototype.open;
  const success = Object.getOwnPropertyDescriptor(IDBRequest.prototype, 'onsuccess');
  IDBFactory.prototype.open = function (...args) {
    const request = open.apply(this, args);
    Object.defineProperty(request, 'onsuccess', {
      get() { return success.get.call(request); },
      set(f) { success.set.call(request, (e) => setTimeout(() => f.call(request, e), 1500)); },
    });
    return request;
  };
})();
"""
# Browsers with Web Locks but without AbortSignal.timeout.
NO_ABORT_SIGNAL_TIMEOUT = """
delete AbortSignal.timeout;
"""
# An error in the game's worker outside its handlers when the test says so,
# as the program's threads' script raises there the error of a thread that
# failed. (The engine's threads themselves wait in shared memory, where no
# message reaches them.)
THREAD_FAULT = """
new BroadcastChannel('lumovar-test-fault').onmessage = () => {
  setTimeout(() => { throw new Error('a fault in a thread of the engine'); });
};
"""
# A game kept by the page of release 0.2.4.0: a human to move.
EARLIER_RELEASE = os.path.join(HERE, "..", "..", "..", "game", "tests", "kept-format1.bin")


def cell_point(cell):
    x = 26 * (cell % 19) + 22
    y = 39 * (cell // 19) + 22
    return (x, y + 26) if cell & 1 else (x, y + 13)


# ---- What the page keeps ----

class Kept:
    """A kept game's bytes, read as the program writes them: "LMVG", the
    format (16 bits), the program's version, the fields, the picture, and a
    CRC-32 of all before it."""

    FORMAT_AT = 4

    def __init__(self, data):
        self.data = bytes(data)
        d = self.data
        if d[:4] != b"LMVG":
            raise ValueError("not a kept game")
        if zlib.crc32(d[:-4]) != struct.unpack("<I", d[-4:])[0]:
            raise ValueError("checksum mismatch")
        self.format = struct.unpack_from("<H", d, 4)[0]
        n = d[6]
        self.program = d[7:7 + n].decode()
        pos = 7 + n
        self.board = list(struct.unpack_from("<228b", d, pos))
        pos += 228
        self.counts = list(struct.unpack_from("<3i", d, pos))
        self.kinds = list(struct.unpack_from("<3i", d, pos + 12))
        pos += 24
        (self.turn, self.state, self.saved_state, self.saved_cursor, self.hover, self.prev_hover,
         self.message_line, self.flip_cursor, self.bonus) = struct.unpack_from("<iiihiiiii", d, pos)
        pos += 34
        pos += 2 * 230  # the placement record
        self.rng, self.cursor, self.timer, self.pen, self.brush, width, height, size = struct.unpack_from(
            "<QhBIIHHI", d, pos)
        pos += 8 + 2 + 1 + 4 + 4 + 2 + 2 + 4
        self.pixels = self._picture(d[pos:pos + size], width, height)
        if pos + size + 4 != len(d):
            raise ValueError("trailing bytes")
        self.width = width

    @staticmethod
    def _picture(p, width, height):
        colours = struct.unpack_from("<H", p, 0)[0]
        table = [p[2 + 3 * i:5 + 3 * i] for i in range(colours)]
        pos = 2 + 3 * colours
        out = bytearray()
        row = 3 * width
        while pos < len(p):
            token, shift = 0, 0
            while True:
                b = p[pos]
                pos += 1
                token |= (b & 0x7F) << shift
                shift += 7
                if not b & 0x80:
                    break
            length = token >> 1
            if token & 1:
                for _ in range(length):
                    out += out[len(out) - row:len(out) - row + 3]
            else:
                if colours:
                    colour = table[p[pos]]
                    pos += 1
                else:
                    colour = p[pos:pos + 3]
                    pos += 3
                out += colour * length
        if len(out) != 3 * width * height:
            raise ValueError("picture of the wrong size")
        return bytes(out)

    def __repr__(self):
        return (f"<kept game: state {self.state}, turn {self.turn}, counters {self.counts}, hover {self.hover}/"
                f"{self.prev_hover}, cursor {self.cursor}, timer {self.timer}, {len(self.data)} bytes>")

    def game(self):
        """What makes the game, the pointer's hover codes aside: a pointer
        move (one the browser makes up after a tab switch too) changes
        those alone."""
        return (self.board, self.counts, self.kinds, self.turn, self.state, self.saved_state, self.bonus,
                self.rng, self.pixels)

    def position(self):
        """The board's 108 cells in slot order, as lumovar-cli reads them."""
        return "".join(str(v) for v in self.board if v >= 0)

    def picture(self):
        """The client area as the page shows it: the picture and the
        strip's visible columns (its outline in the pen's colour)."""
        pen = bytes([(self.pen >> 16) & 255, (self.pen >> 8) & 255, self.pen & 255])
        brush = bytes([(self.brush >> 16) & 255, (self.brush >> 8) & 255, self.brush & 255])
        rgb = bytearray()
        for y in range(HEIGHT):
            rgb += self.pixels[3 * y * self.width:3 * (y + 1) * self.width]
            edge = y == 0 or y == HEIGHT - 1
            rgb += pen + (pen if edge else brush) * (WIDTH - self.width - 1)
        return Picture(WIDTH, HEIGHT, bytes(rgb))

    @staticmethod
    def with_crc(data):
        """data with its checksum made right again."""
        return data[:-4] + struct.pack("<I", zlib.crc32(data[:-4]))


def digest(picture):
    """FNV-1a of the picture's RGB bytes, as the page's watch takes it."""
    h = 0x811c9dc5
    for b in picture.rgb:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def legal_cells(position, player):
    """Player's legal cells with the panels each turns, those that turn the
    most first (then by cell): a human who keeps a game going a while."""
    out = subprocess.run([CLI, "moves", position], check=True, capture_output=True, text=True).stdout
    turned = {}
    for line in out.splitlines():
        if line.startswith("flips: "):
            head, record = line[len("flips: "):].split(":")
            cell, mover = map(int, head.split())
            if mover == player:
                turned[cell] = len(record.split()) - 2  # less the placed cell and the end
    return sorted(turned.items(), key=lambda ct: (-ct[1], ct[0]))


# ---- Scripts the page runs ----

# Before the page's own scripts, in every document: what is kept as the
# document starts (no worker of this document can have written yet, and
# IndexedDB runs a read begun first before any later write), the first
# picture shown, and a reload at a moment the test arms.
WATCH = """
(() => {
  const name = 'lumovar-games:' + new URL('.', location.href).pathname;
  const b64 = (bytes) => { let s = ''; for (let i = 0; i < bytes.length; i += 8192)
    s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)); return btoa(s); };
  window.lumovarB64 = b64;
  window.lumovarKeptBefore = null;
  // After a reload of its own the watch reads what is kept under each
  // game's lock, once the page before (whose worker runs on until it is
  // gone) has let go of it, and before this page's worker can take it.
  const reloaded = sessionStorage.getItem('lumovarReloading') === '1';
  sessionStorage.removeItem('lumovarReloading');
  const underLocks = (keys, read) => {
    if (!reloaded || !navigator.locks) { read(); return; }
    let n = keys.length;
    const held = [];
    if (!n) { read(); return; }
    for (const k of keys)
      navigator.locks.request(`${name}#${k}`, () => new Promise((release) => {
        held.push(release);
        if (--n === 0) read(() => held.forEach((r) => r()));
      }));
  };
  let open;
  try {
    open = indexedDB.open(name);
  } catch (e) {  // storage refused
    open = {};
    window.lumovarKeptBefore = [];
  }
  open.onupgradeneeded = () => open.transaction.abort();  // none kept: create nothing
  open.onerror = () => { window.lumovarKeptBefore = []; };
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('games')) { window.lumovarKeptBefore = []; db.close(); return; }
    const slots = db.transaction('games').objectStore('games').getAllKeys();
    slots.onsuccess = () => underLocks(slots.result, (release) => {
      const store = db.transaction('games').objectStore('games');
      const keys = store.getAllKeys(), values = store.getAll();
      values.onsuccess = () => {
        window.lumovarKeptBefore = keys.result.map((k, i) => ({slot: k, savedAt: values.result[i].savedAt,
                                                               bytes: b64(new Uint8Array(values.result[i].bytes))}));
        db.close();
        if (release) release();
      };
    });
  };
  window.lumovarReloadWhen = null;  // 'thinking' or 'flipping'
  document.addEventListener('DOMContentLoaded', () => {
    const canvas = document.getElementById('lumovar');
    if (!canvas) return;
    const context = canvas.getContext('2d');
    window.lumovarPicture = () => {
      const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const rgb = new Uint8Array(rgba.length / 4 * 3);
      for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) rgb.set(rgba.subarray(i, i + 3), j);
      return b64(rgb);
    };
    new MutationObserver((records) => {
      const framed = records.some((r) => r.attributeName === 'data-frames');
      if (framed && !window.lumovarFirst) window.lumovarFirst = window.lumovarPicture();
      const when = window.lumovarReloadWhen;
      if ((when === 'thinking' && canvas.style.cursor === 'wait') ||
          (when === 'flipping' && framed && canvas.style.cursor === 'progress')) {
        window.lumovarReloadWhen = null;
        // A digest of the picture as the reload finds it, for the next
        // document: quick, as the game runs on until the page is gone.
        const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
        let h = 0x811c9dc5;
        for (let i = 0; i < rgba.length; ++i)
          if ((i & 3) !== 3) h = Math.imul(h ^ rgba[i], 16777619) >>> 0;
        sessionStorage.setItem('lumovarLastPicture', String(h));
        sessionStorage.setItem('lumovarReloading', '1');
        location.reload();
      }
    }).observe(canvas, {attributes: true, attributeFilter: ['style', 'data-frames']});
  });
})();
"""

# A tab whose reload into isolation (isolate.js) counts as tried already.
NO_ISOLATION_RELOAD = """
sessionStorage.setItem('lumovar-isolation-tried:' + new URL('.', location.href).pathname, 'a test stand-in');
"""

# Every kept game now: [{slot, savedAt, bytes (base64)}].
READ_KEPT = """
const done = arguments[arguments.length - 1];
const name = 'lumovar-games:' + new URL('.', location.href).pathname;
const b64 = (bytes) => { let s = ''; for (let i = 0; i < bytes.length; i += 8192)
  s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)); return btoa(s); };
const open = indexedDB.open(name);
open.onupgradeneeded = () => open.transaction.abort();
open.onerror = () => done([]);
open.onsuccess = () => {
  const db = open.result;
  if (!db.objectStoreNames.contains('games')) { db.close(); done([]); return; }
  const store = db.transaction('games').objectStore('games');
  const keys = store.getAllKeys(), values = store.getAll();
  values.onsuccess = () => {
    db.close();
    done(keys.result.map((k, i) => ({slot: k, savedAt: values.result[i].savedAt,
                                     bytes: b64(new Uint8Array(values.result[i].bytes))})));
  };
};
"""

# Puts one game (base64 bytes, or any value as it is) into a slot (1 unless
# given), as a page of this folder keeps it, kept now or at savedAt.
WRITE_KEPT = """
const [bytes, raw, slot, savedAt] = Array.prototype.slice.call(arguments, 0, -1);
const done = arguments[arguments.length - 1];
const name = 'lumovar-games:' + new URL('.', location.href).pathname;
const open = indexedDB.open(name, 1);
open.onupgradeneeded = () => open.result.createObjectStore('games');
open.onerror = () => done('cannot open: ' + open.error);
open.onsuccess = () => {
  const db = open.result;
  const tx = db.transaction('games', 'readwrite');
  const value = raw !== null ? raw : Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
  tx.objectStore('games').put({savedAt: savedAt || Date.now(), bytes: value}, slot || 1);
  tx.oncomplete = () => { db.close(); done('ok'); };
  tx.onerror = () => done('cannot write: ' + tx.error);
};
"""

STATE = page_state(ENDED + """
  keptBefore: window.lumovarKeptBefore === null ? null : (window.lumovarKeptBefore || []).length,
  first: !!window.lumovarFirst,
  firstPicture: (performance.getEntriesByName('lumovar-first-picture')[0] || {}).startTime || null,
""")


def setUpModule():
    if os.environ.get("LUMOVAR_RESUME_WORK"):
        shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK, exist_ok=True)


class Browser:
    """One headless Chromium with its own profile folder, which outlives it
    when kept (a restart of the browser); positions are in canvas pixels."""

    def __init__(self, work, profile=None, block_storage=False):
        self.profile = profile or tempfile.mkdtemp(prefix="profile-", dir=work)
        if block_storage:
            # "Block all cookies": the browser refuses the page any storage.
            os.makedirs(os.path.join(self.profile, "Default"), exist_ok=True)
            with open(os.path.join(self.profile, "Default", "Preferences"), "w") as f:
                json.dump({"profile": {"default_content_setting_values": {"cookies": 2}}}, f)
        self.driver = chrome(self.profile, window="1024,768")
        self.watch()

    def watch(self):
        """The watch in every document of the current tab from now on."""
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})

    def quit(self, keep_profile=False):
        if self.driver is not None:
            try:
                self.driver.quit()
            finally:
                self.driver = None
                if not keep_profile:
                    shutil.rmtree(self.profile, ignore_errors=True)

    def state(self):
        return self.driver.execute_script(STATE)

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def records(self):
        """The kept games as stored, {slot, savedAt, bytes (base64)}, the most
        recent first."""
        records = self.driver.execute_async_script(READ_KEPT)
        records.sort(key=lambda r: -(r["savedAt"] or 0))
        return records

    def kept(self):
        """The kept games, the most recent first."""
        return [dict(r, kept=Kept(base64.b64decode(r["bytes"]))) for r in self.records()]

    def kept_before(self):
        """What was kept as this document started, the most recent first."""
        records = self.script("return window.lumovarKeptBefore") or []
        records.sort(key=lambda r: -(r["savedAt"] or 0))
        return records

    def mark(self):
        """Marks this document, so that a reload shows as its loss."""
        self.script("window.lumovarOld = true")

    def reloaded(self):
        try:
            return self.script("return window.lumovarOld === undefined && document.readyState !== 'loading'")
        except Exception:  # between two documents
            return False

    def last_picture(self):
        """The digest of the picture that the page showed as it reloaded
        itself (see digest)."""
        data = self.script("return sessionStorage.getItem('lumovarLastPicture')")
        return int(data) if data else None

    def first_picture(self):
        data = self.script("return window.lumovarFirst || null")
        return Picture(WIDTH, HEIGHT, base64.b64decode(data)) if data else None

    def shot(self):
        return decode_png(self.driver.find_element(By.ID, "lumovar").screenshot_as_png)

    def click(self, x, y):
        left, top, width, height = canvas_rect(self.driver)
        cdp_click(self.driver, left + (x + 0.5) * width / WIDTH, top + (y + 0.5) * height / HEIGHT)

    def right_click(self, x, y):
        left, top, width, height = canvas_rect(self.driver)
        cx, cy = left + (x + 0.5) * width / WIDTH, top + (y + 0.5) * height / HEIGHT
        cdp_mouse(self.driver, "mouseMoved", cx, cy)
        cdp_mouse(self.driver, "mousePressed", cx, cy, "right", 2)
        cdp_mouse(self.driver, "mouseReleased", cx, cy, "right", 0)

    def move(self, x, y):
        left, top, width, height = canvas_rect(self.driver)
        cdp_mouse(self.driver, "mouseMoved", left + (x + 0.5) * width / WIDTH, top + (y + 0.5) * height / HEIGHT)

    def console(self):
        return console(self.driver)


class ResumeTest(KeepsFailures, unittest.TestCase):

    first = None

    def setUp(self):
        need_page(PAGE, "storage.js")
        if not CLI or not os.path.isfile(CLI):
            raise AssertionError("LUMOVAR_CLI does not name the native lumovar-cli")
        self.work = os.path.join(WORK, self.id().rsplit(".", 1)[-1])
        os.makedirs(self.work, exist_ok=True)
        self.browsers = []
        self.notes = []
        self.sizes = []
        self.consoles = []
        server = Server(PAGE, "--quiet")
        self.addCleanup(server.close)
        self.url = server.url

    @classmethod
    def first_reference(cls):
        if cls.first is None:
            folder = os.path.join(WORK, "reference")
            os.makedirs(folder, exist_ok=True)
            if not REFERENCE:
                raise AssertionError("LUMOVAR_E2E_REFERENCE is not set")
            subprocess.run([REFERENCE, folder], check=True)
            cls.first = load_png(os.path.join(folder, "first.png"))
            cls.over = load_png(os.path.join(folder, "over.png"))
        return cls.first

    def note(self, text):
        print(text, flush=True)
        self.notes.append(text)

    def page_with(self, name, stand_in, script="worker.js", isolation=True, more=()):
        """A copy of the page whose script (the game's worker unless told)
        runs stand_in first, and each (script, stand_in) of more too, served
        on a port of its own; its address."""
        folder = os.path.join(self.work, name)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(PAGE, folder)
        for script, stand_in in ((script, stand_in), *more):
            path = os.path.join(folder, script)
            with open(path) as f:
                code = f.read()
            with open(path, "w") as f:
                f.write(f"// A stand-in of the test's\n{stand_in}\n{code}")
        with open(os.path.join(folder, "sw.js")) as f:
            version = re.search(r"^const VERSION = '([^']*)';$", f.read(), re.M).group(1)
        subprocess.run([sys.executable, WEB_SW, folder, version], check=True)
        server = Server(folder, "--quiet", *([] if isolation else ["--no-isolation"]))
        self.addCleanup(server.close)
        return server.url

    def browser(self, **kwargs):
        b = Browser(self.work, **kwargs)
        self.browsers.append(b)
        self.addCleanup(b.quit)
        return b

    def keep_failure(self):
        for i, b in enumerate(self.browsers):
            if b.driver is None:
                continue
            try:
                b.driver.get_screenshot_as_file(os.path.join(self.work, f"failure-{i + 1}.png"))
            except Exception as e:
                print(f"no failure screenshot of browser {i + 1}: {e}")
            self.consoles.append((i + 1, b.console()))
        for i, entries in self.consoles:
            with open(os.path.join(self.work, f"console-{i}.txt"), "a") as f:
                for entry in entries:
                    f.write(f"{entry.get('level', '')} {entry.get('message', '')}\n")
        with open(os.path.join(self.work, "notes.txt"), "w") as f:
            f.write("\n".join(self.notes) + "\n")
        print(f"failure screenshots and the pages' consoles are in {self.work}")

    def wait(self, probe, done, seconds, what, every=0.1):
        value, said = poll(probe, done, seconds, every)
        if not said:
            self.fail(f"timed out after {seconds} s waiting for {what}; last seen {value!r}"[:2000])
        return value

    def started(self, b, timeout=30):
        """The page once the game is up, its first picture shown and what was
        kept before it read."""
        state = self.wait(b.state, lambda s: s["status"] or (s["frames"] and s["program"] and s["first"]
                                                            and s["keptBefore"] is not None),
                          timeout, "the first picture")
        self.assertIsNone(state["status"], "the page shows a fault")
        return state

    def open(self, b, path=""):
        b.driver.get(self.url + path)
        return self.started(b)

    def console_lines(self, b, text):
        entries = b.console()
        self.consoles.append((self.browsers.index(b) + 1, entries))
        return [e["message"] for e in entries if text in e["message"]]

    # ---- Playing ----

    def start_game(self, b, kind1, kind2, bonus=False):
        b.click(*kind_button(1, kind1))
        b.click(*kind_button(2, kind2))
        if bonus:
            b.click(*STRIP_POINT)
        b.click(*TOP)
        self.wait(lambda: b.kept(), lambda k: k and k[0]["kept"].state != SETUP, 10, "the game to be kept")

    def settled_turn(self, b, after=None, timeout=120):
        """The kept game once a human is to move or the game is over, and it
        differs from after."""
        def probe():
            kept = b.kept()
            return kept[0]["kept"] if kept else None

        def done(k):
            return (k is not None and k.state in (HUMAN, OVER) and (after is None or k.game() != after.game())
                    and b.state()["cursor"] in ("", "default"))
        return self.wait(probe, done, timeout, "a human to move or the game's end", every=0.15)

    def human_move(self, b, kept, arm=None):
        """Player 1's placement as a click (see legal_cells); arm reloads the
        page as the computer starts thinking or once a panel has turned.
        A reload while panels turn waits for a placement that turns three or
        more, so that the page is gone before the animation ends. Whether
        the reload was armed."""
        cells = legal_cells(kept.position(), 1)
        self.assertTrue(cells, f"no legal placement for the human in {kept.position()}")
        cell, turned = cells[0]
        if arm == "flipping" and turned < 3:
            arm = None
        if arm:
            b.mark()
            b.script("window.lumovarReloadWhen = arguments[0]", arm)
        b.click(*cell_point(cell))
        return arm

    def check_taken_up(self, b, want_state=None):
        """After a reload: the first picture is the kept game's, pixel for
        pixel; the kept game before the reload, read back."""
        before = b.kept_before()
        self.assertTrue(before, "nothing was kept before the reload")
        kept = Kept(base64.b64decode(before[0]["bytes"]))
        if want_state is not None:
            self.assertEqual(kept.state, want_state, "the reload came at another moment than armed")
        first = b.first_picture()
        wrong = first.differing(kept.picture())
        self.assertEqual(wrong, 0, f"{wrong} pixels of the first picture after the reload differ from the "
                                   f"kept game's (state {kept.state})")
        return kept

    def play_out(self, b, kept, reloads=()):
        """Plays the human's placements until the game ends, reloading in
        turn as reloads says ('thinking' or 'flipping') at every second
        move; the positions at the human's turns and the last kept game."""
        positions = []
        moves = 0
        reloads = list(reloads)
        while True:
            kept = self.settled_turn(b, after=kept if positions else None)
            positions.append(kept.position())
            self.sizes.append(len(kept.data))
            if kept.state == OVER:
                if reloads:
                    self.note(f"the game ended before the reloads {reloads}")
                return positions, kept
            moves += 1
            armed = self.human_move(b, kept, reloads[0] if reloads and moves % 2 == 0 else None)
            if not armed:
                continue
            # The page reloads itself at the armed moment, unless the
            # computer passes and the human moves again.
            _, reloaded = poll(b.reloaded, bool, 10, 0.05)
            if not reloaded:
                b.script("window.lumovarReloadWhen = null")
                self.assertFalse(b.reloaded(), "the page reloaded late")
                self.note(f"move {moves}: no reload while {armed}: the computer passed")
                continue
            if self.reload_check(b, armed, moves):
                reloads.pop(0)

    def reload_check(self, b, armed, move):
        """After a reload armed for a moment: the first picture is the kept
        game's. The game runs on until the page is gone, so on a busy
        machine the reload may come after that moment; whether it came in
        it. While the computer thinks nothing changes on the page, so then
        the picture the page showed as it reloaded is back too."""
        state = self.started(b)
        self.restored_ms.append(state["firstPicture"])
        kept = self.check_taken_up(b)
        hit = kept.state == (THINKING if armed == "thinking" else FLIPPING)
        if hit and armed == "thinking":
            self.assertEqual(digest(b.first_picture()), b.last_picture(),
                             "the pictures before and after the reload differ")
        if hit:
            self.hits[armed] += 1
            self.note(f"move {move}: reloaded while {armed}; the picture came back pixel for pixel")
        else:
            self.note(f"move {move}: the reload armed for {armed} came in state {kept.state}; "
                      f"the picture came back pixel for pixel")
        return hit

    # ---- The cases ----

    def test_reloads_mid_move_and_mid_flip(self):
        """Human against the computer at level 10 (level 5 and the bonus):
        reloads while it thinks and while panels turn; each time the picture
        comes back, and the game ends as the same kept game played on
        without reloads in another browser."""
        a = self.browser()
        self.restored_ms = []
        fresh = self.open(a)["firstPicture"]
        self.assertEqual(a.kept_before(), [])
        self.start_game(a, 0, 6, bonus=True)
        kept = self.settled_turn(a)
        # The first reload, mid-thinking: what it keeps is where the
        # uninterrupted game starts too.
        self.hits = {"thinking": 0, "flipping": 0}
        self.assertEqual(self.human_move(a, kept, "thinking"), "thinking")
        self.wait(a.reloaded, bool, 30, "the reload", every=0.05)
        self.reload_check(a, "thinking", 1)
        start = Kept(base64.b64decode(a.kept_before()[0]["bytes"]))
        self.note(f"the game kept in state {start.state}: {len(start.data)} bytes")
        with_reloads, last = self.play_out(a, start, ["flipping", "thinking"] * 3)
        shot = a.shot()
        self.note(f"reloads in the armed moment: {self.hits}")
        self.assertGreater(self.hits["thinking"], 0, "no reload came while the computer was thinking")
        self.assertGreater(self.hits["flipping"], 0, "no reload came while panels were turning")

        b = self.browser()
        b.driver.get(self.url + "README.txt")
        self.assertEqual(b.driver.execute_async_script(WRITE_KEPT, base64.b64encode(start.data).decode(), None), "ok")
        self.open(b)
        self.assertEqual(b.first_picture().differing(start.picture()), 0)
        sizes = sorted(self.sizes)
        self.note(f"kept games at the human's turns: {sizes[0]} to {sizes[-1]} bytes, "
                  f"median {sizes[len(sizes) // 2]}")
        self.note(f"first picture {fresh:.0f} ms after opening a fresh page; after the reloads "
                  + ", ".join(f"{ms:.0f}" for ms in self.restored_ms) + " ms")
        without, last_b = self.play_out(b, start)
        self.note(f"{len(with_reloads)} human turns with reloads, {len(without)} without; "
                  f"result {last.counts} and {last_b.counts}")
        self.assertEqual(with_reloads, without, "the game with reloads went otherwise")
        self.assertEqual(last.counts, last_b.counts)
        self.assertGreater(len(without), 10, "a whole game")
        self.assertEqual(b.shot().differing(shot), 0, "the last pictures differ")

    def test_closed_tab_and_browser_restart(self):
        a = self.browser()
        self.open(a)
        self.start_game(a, 0, 2)
        kept = self.settled_turn(a)
        for _ in range(2):
            self.human_move(a, kept)
            kept = self.settled_turn(a, after=kept)
        # A new tab, then the game's tab closed: the new one takes it up.
        old = a.driver.current_window_handle
        a.driver.switch_to.new_window("tab")
        new = a.driver.current_window_handle
        a.watch()
        a.driver.switch_to.window(old)
        a.driver.close()
        a.driver.switch_to.window(new)
        self.open(a)
        taken = self.check_taken_up(a)
        self.assertEqual(taken.game(), kept.game(), "the new tab took up another game than the closed one kept")
        self.note(f"a new tab took up the closed tab's game ({len(kept.data)} bytes)")
        self.human_move(a, kept)
        kept = self.settled_turn(a, after=kept)
        # The browser ended and started again on the same profile.
        profile = a.profile
        a.quit(keep_profile=True)
        c = self.browser(profile=profile)
        self.open(c)
        taken = self.check_taken_up(c)
        self.assertEqual(taken.game(), kept.game(), "the restarted browser took up another game")
        self.human_move(c, kept)
        self.settled_turn(c, after=kept)
        self.note("the restarted browser took up the game and it went on")

    def test_giving_up_starts_in_setup(self):
        first = self.first_reference()
        for how in ("END", "NEW GAME"):
            with self.subTest(how=how):
                b = self.browser()
                self.open(b)
                self.start_game(b, 0, 1)
                kept = self.settled_turn(b)
                self.human_move(b, kept)
                kept = self.settled_turn(b, after=kept)
                if how == "END":
                    b.right_click(*NEUTRAL)
                    self.wait(lambda: b.kept(), lambda k: k and k[0]["kept"].state == END_PROMPT, 10, "the prompt")
                    b.click(*TOP)  # "Ｙ Ｅ Ｓ"
                    self.wait(b.state, lambda s: s["ended"], 10, "the notice that the game has ended")
                else:
                    b.click(*TOP)
                    self.wait(lambda: b.kept(), lambda k: k and k[0]["kept"].state == NEW_PROMPT, 10, "the prompt")
                    b.click(*TOP)  # "Ｙ Ｅ Ｓ"
                    self.wait(lambda: b.kept(), lambda k: not k, 10, "the kept game to go")
                b.driver.get(self.url)
                self.started(b)
                self.assertEqual(b.kept_before(), [], f"a game stayed kept after {how} and yes")
                self.assertEqual(b.first_picture().differing(first), 0, "the page did not start in setup")
                b.quit()

    def test_ended_game_stays_ended_after_a_slow_write(self):
        # END and "Ｙ Ｅ Ｓ" while the prompt's own write is still going on:
        # the game's end is written before its worker goes, so the next
        # load starts in setup and not at the prompt.
        first = self.first_reference()
        url = self.page_with("slow-writes", SLOW_WRITES)
        b = self.browser()
        b.driver.get(url)
        self.started(b)
        self.start_game(b, 0, 1)
        kept = self.settled_turn(b)
        self.human_move(b, kept)
        self.settled_turn(b, after=kept)
        b.right_click(*NEUTRAL)
        b.click(*TOP)  # "Ｙ Ｅ Ｓ", while the prompt is being written
        self.wait(b.state, lambda s: s["ended"], 15, "the notice that the game has ended")
        b.driver.get(url)
        self.started(b)
        self.assertEqual(b.kept_before(), [], "a game stayed kept after END and yes")
        self.assertEqual(b.first_picture().differing(first), 0, "the page did not start in setup")

    def test_storage_that_never_answers(self):
        # The game shows within seconds and plays, without keeping; the
        # console says why.
        first = self.first_reference()
        url = self.page_with("silent-database", SILENT_DATABASE)
        b = self.browser()
        b.driver.get(url)
        self.started(b, timeout=20)
        self.assertEqual(b.first_picture().differing(first), 0, "the page did not start in setup")
        lines = self.console_lines(b, CONSOLE_NO_STORAGE)
        self.note(f"a database that never answers: {lines}")
        self.assertEqual(len(lines), 1)
        self.assertIn("did not answer", lines[0])
        frames = b.state()["frames"]
        b.click(*kind_button(2, 2))
        self.wait(b.state, lambda s: s["frames"] > frames, 10, "a picture after a press")

    def test_events_wait_for_the_taking_up(self):
        # Moves and a press while the kept game is still being taken up (the
        # database a second and a half late): they reach the game after it,
        # in order, and the kept game comes back.
        with open(EARLIER_RELEASE, "rb") as f:
            kept = Kept(f.read())
        url = self.page_with("slow-database", SLOW_DATABASE)
        b = self.browser()
        b.driver.get(url + "README.txt")
        self.assertEqual(b.driver.execute_async_script(WRITE_KEPT, base64.b64encode(kept.data).decode(), None), "ok")
        b.driver.get(url)
        end = time.monotonic() + 2.5
        moves = 0
        while time.monotonic() < end:
            b.move(40 + (moves * 37) % 500, 40 + (moves * 53) % 420)
            moves += 1
            if moves == 10:
                b.click(*NEUTRAL)
        self.note(f"{moves} moves and a press during the taking-up")
        self.started(b)
        self.assertEqual(self.console_lines(b, CONSOLE_GONE), [], "the kept game was refused")
        self.assertEqual(b.first_picture().differing(kept.picture()), 0, "the first picture is not the kept game")
        self.assertEqual(b.kept()[0]["kept"].game()[:-1], kept.game()[:-1], "the kept game is not the one taken up")

    def test_a_reload_comes_back_to_its_own_game(self):
        # A reload while the computer thinks at level 10 on one thread, with
        # a more recent game of a closed tab in another slot: the tab takes
        # up its own game, not that one; also where the browser has no
        # AbortSignal.timeout.
        with open(EARLIER_RELEASE, "rb") as f:
            other = Kept(f.read())
        for name, stand_in in (("plain", ""), ("no-abort-signal-timeout", NO_ABORT_SIGNAL_TIMEOUT)):
            with self.subTest(name=name):
                # The reload is the test's own: the page's own reload into
                # isolation counts as tried for the tab.
                url = self.page_with(name, stand_in, isolation=False, more=[("isolate.js", NO_ISOLATION_RELOAD)])
                b = self.browser()
                b.driver.get(url)
                self.started(b)
                self.start_game(b, 0, 6, bonus=True)
                kept = self.settled_turn(b)
                self.assertEqual(b.driver.execute_async_script(
                    WRITE_KEPT, base64.b64encode(other.data).decode(), None, 8,
                    b.script("return Date.now()") + 10 ** 9), "ok")
                self.assertEqual(self.human_move(b, kept, "thinking"), "thinking")
                self.wait(b.reloaded, bool, 30, "the reload", every=0.05)
                self.started(b)
                before = {r["slot"]: Kept(base64.b64decode(r["bytes"])) for r in b.kept_before()}
                self.assertEqual(sorted(before), [1, 8], f"not the two games: {before}")
                # The tab plays in its own slot again, not in the other game's.
                mine = b.script("return JSON.parse(sessionStorage.getItem("
                                "'lumovar-slot:' + new URL('.', location.href).pathname) || 'null')")
                self.assertEqual(mine and mine["slot"], 1, f"the tab plays in another slot: {mine}")
                first = b.first_picture()
                self.assertGreater(first.differing(other.picture()), 0, "the tab took up the other game")
                self.note(f"{name}: reloaded in state {before[1].state} (thinking is {THINKING})")
                if before[1].state == THINKING:
                    # Nothing changes while the computer thinks: the picture
                    # is the one kept. (On a busy machine the reload may come
                    # once it has moved, while panels turn: then the page
                    # before may still write a later picture as it goes.)
                    self.assertEqual(first.differing(before[1].picture()), 0, "the tab did not take up its own game")
                self.assertEqual(self.console_lines(b, CONSOLE_NO_STORAGE), [])
                b.quit()

    def test_a_game_kept_by_an_earlier_release(self):
        # The bytes a page of release 0.2.4.0 kept, and the same game as kept
        # by another release (its version changed): taken up, and it plays on.
        with open(EARLIER_RELEASE, "rb") as f:
            data = f.read()
        released = bytearray(data)
        at = 7 + released[6] - 3
        released[at:at + 3] = b"9.9"  # "0.2.4.0" -> "0.2.9.9"
        for what, bytes_ in (("0.2.4.0", data), ("0.2.9.9", Kept.with_crc(bytes(released)))):
            with self.subTest(release=what):
                kept = Kept(bytes_)
                self.assertEqual(kept.program, what)
                b = self.browser()
                b.driver.get(self.url + "README.txt")
                self.assertEqual(b.driver.execute_async_script(WRITE_KEPT, base64.b64encode(bytes_).decode(), None),
                                 "ok")
                self.open(b)
                self.assertEqual(self.console_lines(b, CONSOLE_GONE), [], "the kept game was refused")
                self.assertEqual(b.first_picture().differing(kept.picture()), 0, "not the kept game's picture")
                self.human_move(b, kept)
                self.settled_turn(b, after=kept)
                b.quit()

    def test_a_fault_in_a_thread_of_the_engine(self):
        # A thread of the engine fails (its error reaches the page from the
        # game's worker): the page says the game stopped, the kept game goes
        # (it would meet the same fault again) and stays gone, and the next
        # load starts in setup.
        first = self.first_reference()
        url = self.page_with("thread-fault", THREAD_FAULT)
        b = self.browser()
        b.driver.get(url)
        self.assertEqual(self.started(b)["program"], "lumovar-web-threads")
        self.start_game(b, 0, 1)
        self.settled_turn(b)
        b.script("new BroadcastChannel('lumovar-test-fault').postMessage('now')")
        self.wait(lambda: b.script("return !document.getElementById('stopped').hidden"), bool, 10,
                  "the line that says the game stopped")
        self.wait(b.records, lambda r: r == [], 10, "the kept game to go")
        time.sleep(1.5)
        self.assertEqual(b.records(), [], "the stopped game was kept again")
        b.driver.get(url)
        self.started(b)
        self.assertEqual(b.kept_before(), [])
        self.assertEqual(b.first_picture().differing(first), 0, "the page did not start in setup")

    def test_a_newer_page_upgrades_the_storage(self):
        # A later build that changes the database's schema opens it at a
        # higher version while this page plays: the page closes its
        # connection, so the upgrade goes ahead, and the console says why
        # the game is no longer kept.
        b = self.browser()
        self.open(b)
        self.start_game(b, 0, 1)
        got = b.driver.execute_async_script("""
const done = arguments[arguments.length - 1];
const request = indexedDB.open('lumovar-games:' + new URL('.', location.href).pathname, 2);
let blocked = false;
request.onblocked = () => { blocked = true; };
request.onupgradeneeded = () => {};
request.onsuccess = () => { request.result.close(); done(blocked ? 'upgraded after being blocked' : 'upgraded'); };
request.onerror = () => done('failed: ' + request.error);
setTimeout(() => done(blocked ? 'blocked' : 'no answer'), 10000);
""")
        self.assertIn(got, ("upgraded", "upgraded after being blocked"))
        lines = self.wait(lambda: self.console_lines(b, CONSOLE_NO_STORAGE), lambda l: l, 10, "the console line")
        self.note(f"a newer page's upgrade: {got}; {lines}")
        self.assertIn("took over its storage", lines[0])

    def test_game_over_stays_kept(self):
        b = self.browser()
        self.open(b)
        self.start_game(b, 1, 1)
        kept = self.wait(lambda: b.kept(), lambda k: k and k[0]["kept"].state == OVER, 150, "the game's end")
        b.driver.get(self.url)
        self.started(b)
        taken = self.check_taken_up(b, OVER)
        self.assertEqual(taken.game(), kept[0]["kept"].game())

    def test_unreadable_kept_games_start_fresh(self):
        first = self.first_reference()
        source = self.browser()
        self.open(source)
        self.start_game(source, 0, 1)
        good = self.settled_turn(source).data
        source.quit()
        other_format = bytearray(good)
        struct.pack_into("<H", other_format, Kept.FORMAT_AT, 2)
        corrupted = bytearray(good)
        corrupted[len(good) // 2] ^= 0x40
        cases = [
            ("another format version", Kept.with_crc(bytes(other_format)), None, "format version 2"),
            ("a corrupted game", bytes(corrupted), None, "checksum"),
            ("a truncated game", good[:len(good) // 3], None, ""),
            ("no bytes at all", None, "a text", ""),
        ]
        for what, data, raw, told in cases:
            with self.subTest(what=what):
                b = self.browser()
                b.driver.get(self.url + "README.txt")
                self.assertEqual(b.driver.execute_async_script(
                    WRITE_KEPT, base64.b64encode(data).decode() if data else "", raw), "ok")
                unread = b.records()
                self.open(b)
                self.assertEqual(len(b.kept_before()), 1)
                self.assertEqual(b.first_picture().differing(first), 0, f"{what}: no fresh start")
                lines = self.wait(lambda: self.console_lines(b, CONSOLE_GONE), lambda l: l, 10, "the console line")
                self.note(f"{what}: {lines[0]}")
                self.assertEqual(len(lines), 1)
                self.assertIn(told, lines[0])
                # The fresh page plays and keeps its own game in another
                # slot; the unreadable one stays as it was, for a page that
                # can read it.
                b.click(*kind_button(2, 1))
                b.click(*TOP)
                records = self.wait(b.records, lambda r: len(r) == 2, 10, "the new game kept beside the other")
                self.assertIn(unread[0], records, f"{what}: the unreadable game did not stay as it was")
                b.quit()

    def test_storage_refused(self):
        b = self.browser(block_storage=True)
        b.driver.get(self.url)
        self.wait(b.state, lambda s: s["frames"] and s["program"], 30, "the first picture")
        b.click(*kind_button(1, 1))
        b.click(*kind_button(2, 1))
        b.click(*TOP)
        over = self.wait(lambda: b.shot(), lambda shot: self._over(shot), 150, "END GAME !!", every=0.5)
        lines = self.console_lines(b, CONSOLE_NO_STORAGE)
        self.note(f"storage refused: {lines}")
        self.assertEqual(len(lines), 1, "not one console line saying the game cannot be kept")
        self.assertIsNotNone(over)

    def _over(self, shot):
        # "END GAME !!" on line 0, as in the native game-over picture.
        self.first_reference()
        return shot.differing(ResumeTest.over, LINE0) == 0

    def test_two_tabs_each_play_their_own(self):
        first = self.first_reference()
        a = self.browser()
        self.open(a)
        self.start_game(a, 0, 1)
        kept_a = self.settled_turn(a)
        self.human_move(a, kept_a)
        kept_a = self.settled_turn(a, after=kept_a)
        tab_a = a.driver.current_window_handle
        # A second tab while the first plays: a game of its own.
        a.driver.switch_to.new_window("tab")
        tab_b = a.driver.current_window_handle
        a.watch()
        self.open(a)
        self.assertEqual(a.first_picture().differing(first), 0, "the second tab did not start afresh")
        self.start_game(a, 0, 2)
        games = a.kept()
        self.assertEqual(len(games), 2, "the two tabs do not keep a game each")
        kept_b = games[0]["kept"]
        kept_b = self.settled_turn(a, after=kept_b) if kept_b.state != HUMAN else kept_b
        for _ in range(2):
            self.human_move(a, kept_b)
            kept_b = self.settled_turn(a, after=kept_b)
        # Both games whole (each record reads, its checksum right), each
        # the one its tab played.
        games = [g["kept"] for g in a.kept()]
        self.assertEqual(len(games), 2)
        for mine, what in ((kept_a, "the first tab's"), (kept_b, "the second tab's")):
            self.assertEqual([k.game() for k in games].count(mine.game()), 1, f"{what} game {mine} is not kept "
                                                                             f"as it was: {games}")
        # Each tab, reloaded, takes up its own game.
        for tab, mine in ((tab_a, kept_a), (tab_b, kept_b)):
            a.driver.switch_to.window(tab)
            a.driver.refresh()
            self.started(a)
            before = [Kept(base64.b64decode(r["bytes"])) for r in a.kept_before()]
            found = [k for k in before if k.game() == mine.game()]
            self.assertEqual(len(found), 1, f"the game {mine} is not kept: {before}")
            self.assertEqual(a.first_picture().differing(found[0].picture()), 0, "a reloaded tab shows another game")
        self.note("two tabs kept a game each and took it up again after a reload")


if __name__ == "__main__":
    unittest.main(verbosity=2)
