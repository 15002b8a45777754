"""What the web page's browser tests (browser_test.py, app_test.py) and the
web bench (scripts/web-bench.py) share: the canvas's geometry, a PNG decoder,
scripts/serve-web.py on a free port, headless Chromium under chromedriver,
Chromium's own mouse events and a polling loop.

Environment:
  LUMOVAR_CHROMIUM, LUMOVAR_CHROMEDRIVER   default chromium and chromedriver
                         on PATH (Debian's packages)
"""
import base64
import functools
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.normpath(os.path.join(HERE, "..", "..", "..", "scripts", "serve-web.py"))


# ---- The canvas ----

WIDTH, HEIGHT = 768, 512
# Regions are width, height, left, top: the whole, and those the desktop
# end-to-end test compares.
WHOLE = (WIDTH, HEIGHT, 0, 0)
BOARD = (528, 512, 0, 0)
MESSAGES = (216, 116, 528, 260)
CAPTIONS = (192, 64, 544, 400)
COUNTER1 = (104, 48, 608, 40)
COUNTER2 = (104, 48, 608, 104)
REST = (104, 48, 608, 192)
LINE0 = (192, 32, 540, 272)
LINE1 = (192, 32, 540, 304)
LINE2 = (192, 32, 540, 336)
STRIP = (6, 512, 762, 0)

TOP = (620, 412)  # the top command button: "ＧＡＭＥ" in setup
BOTTOM = (620, 452)
STRIP_POINT = (764, 100)  # the strength switch
NEUTRAL = (100, 500)  # below the board, away from every button

# The palette's colours that single pixels are checked against.
GREEN = (0, 82, 0)
MAGENTA = (246, 90, 246)
BLUE = (90, 90, 246)

OPENING = 102  # legal for player 1 at the start


def kind_button(player, kind):
    """Player 1 or 2's kind button: 0 a human, 1-6 the computer at level 0-5."""
    return (553 + 25 * kind + 4, 317 + 28 * (player - 1) + 6)


def need_page(folder, *files):
    """Fails unless folder holds a built page: its index.html and files."""
    if not all(os.path.isfile(os.path.join(folder, name)) for name in ("index.html", *files)):
        raise AssertionError(f"no web page in '{folder}': build it with ./scripts/package-web.sh")


# ---- Pictures ----

class Picture:
    """RGB pixels, three bytes each, row by row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def rgb_of(self, region):
        """The RGB bytes of region, row by row."""
        w, h, left, top = region
        return b"".join(self.rgb[3 * (y * self.width + left):3 * (y * self.width + left + w)]
                        for y in range(top, top + h))

    def differing(self, other, region=WHOLE):
        """Pixels that differ from other's in region."""
        w, h, left, top = region
        count = 0
        for y in range(top, top + h):
            a = 3 * (y * self.width + left)
            b = 3 * (y * other.width + left)
            mine, theirs = self.rgb[a:a + 3 * w], other.rgb[b:b + 3 * w]
            if mine != theirs:
                count += sum(mine[i:i + 3] != theirs[i:i + 3] for i in range(0, 3 * w, 3))
        return count

    def differing_outside(self, other, hole):
        """Pixels that differ from other's anywhere but in hole."""
        w, h, left, top = hole
        return (self.differing(other, (WIDTH, top, 0, 0)) +
                self.differing(other, (left, h, 0, top)) +
                self.differing(other, (WIDTH - left - w, h, left + w, top)) +
                self.differing(other, (WIDTH, HEIGHT - top - h, 0, top + h)))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data):
    """An 8-bit RGB or RGBA PNG without interlacing, as Chromium and the
    reference maker write them, without a library the tests would have to
    depend on."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = 3 if colour == 2 else 4
    stride = width * bpp
    raw = zlib.decompress(b"".join(chunks))
    prev = bytearray(stride)
    rgb = bytearray()
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 255
        elif kind == 2:
            row = bytearray((a + b) & 255 for a, b in zip(row, prev))
        elif kind == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                if i >= bpp:
                    row[i] = (row[i] + _paeth(row[i - bpp], prev[i], prev[i - bpp])) & 255
                else:
                    row[i] = (row[i] + prev[i]) & 255
        elif kind != 0:
            raise ValueError(f"PNG filter {kind}")
        prev = row
        if bpp == 4:
            row = bytearray(row)
            del row[3::4]
        rgb += row
    return Picture(width, height, bytes(rgb))


def load_png(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return decode_png(data)
    except ValueError as e:
        raise ValueError(f"{path}: {e}") from None


# ---- The server and the browser ----

def stop(process):
    """Ends process, killing it when it has not gone within 10 s; one that
    has ended already is left as it is."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Server:
    """scripts/serve-web.py on a free port, serving folder; its request log
    goes to the file log, or to this process's standard error."""

    def __init__(self, folder, *flags, log=None):
        self.log = log
        err = open(log, "w") if log else None
        try:
            self.process = subprocess.Popen([sys.executable, SERVE, "--dir", folder, *flags, "0"],
                                            stdout=subprocess.PIPE, stderr=err, text=True)
        finally:
            if err:
                err.close()
        self.url = self.process.stdout.readline().strip()
        if not self.url:
            self.close()
            told = ""
            if log:
                with open(log) as f:
                    told = ": " + f.read()
            raise RuntimeError(f"serve-web.py did not start{told}")

    def paths(self):
        """The paths asked for, from the request log."""
        with open(self.log) as f:
            return re.findall(r'"[A-Z]+ (\S+) HTTP/[0-9.]+"', f.read())

    def close(self):
        """Stops the server; again is harmless."""
        stop(self.process)
        self.process.stdout.close()


def find(name, setting):
    """The program the environment variable setting names, or name on PATH."""
    path = os.environ.get(setting) or shutil.which(name)
    if not path:
        raise AssertionError(f"no {name} on PATH (or set {setting}): ./scripts/deps.sh test installs it")
    return path


def chrome(profile, scale=1, window="900,700", flags=(), chromium=None, chromedriver=None):
    """Headless Chromium under chromedriver, with its profile in the folder
    profile and its console kept for get_log("browser")."""
    options = webdriver.ChromeOptions()
    options.binary_location = chromium or find("chromium", "LUMOVAR_CHROMIUM")
    for flag in ["--headless=new", f"--force-device-scale-factor={scale}", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--window-size={window}", "--user-data-dir=" + profile, *flags]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(chromedriver or find("chromedriver", "LUMOVAR_CHROMEDRIVER"))
    return webdriver.Chrome(service=service, options=options)


def console(driver):
    """The browser's console entries; one that says why when the browser
    itself is what failed."""
    try:
        return driver.get_log("browser")
    except Exception as e:
        return [{"message": f"(no console: {e})"}]


class KeepsFailures:
    """A test case whose tests call self.keep_failure() when they fail, to
    keep what the page showed."""

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        for name, value in list(vars(cls).items()):
            if name.startswith("test") and callable(value):
                setattr(cls, name, cls._keeping(value))

    @staticmethod
    def _keeping(method):
        @functools.wraps(method)
        def run(self, *args, **kwargs):
            try:
                return method(self, *args, **kwargs)
            except BaseException:
                self.keep_failure()
                raise
        return run


# ---- On the page ----

def canvas_rect(driver):
    """The canvas's left, top, width and height in the viewport."""
    return driver.execute_script("const r = document.getElementById('lumovar').getBoundingClientRect();"
                                 "return [r.left, r.top, r.width, r.height];")


def canvas_shot(driver):
    """The screen's pixels where the page put the canvas (its device-pixel
    box), as a Picture: an element screenshot would round the canvas's CSS
    rectangle outwards at a fractional device pixel ratio."""
    box = [int(v) for v in driver.execute_script(
        "return document.getElementById('lumovar').dataset.box").split()]
    ratio = driver.execute_script("return window.devicePixelRatio")
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": False,
        "clip": {"x": box[0] / ratio, "y": box[1] / ratio, "width": box[2] / ratio, "height": box[3] / ratio,
                 "scale": 1}})
    return decode_png(base64.b64decode(shot["data"]))


# Chromium's own input events through the DevTools protocol, at viewport
# positions: they reach the page as a user's would, the right button and
# places outside the canvas included.
def cdp_mouse(driver, kind, x, y, button="none", buttons=0):
    driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
        "type": kind, "x": x, "y": y, "button": button, "buttons": buttons,
        "clickCount": 1 if kind != "mouseMoved" else 0})


def cdp_click(driver, x, y):
    """The move to (x, y), a left press and its release."""
    cdp_mouse(driver, "mouseMoved", x, y)
    cdp_mouse(driver, "mousePressed", x, y, "left", 1)
    cdp_mouse(driver, "mouseReleased", x, y, "left", 0)


def page_state(fields):
    """A script that returns the page's state as the tests read it: the
    canvas's frames and cursor, the status line and the program, with the
    suite's own fields (object entries in JavaScript, which may use canvas
    and status)."""
    return f"""
const canvas = document.getElementById('lumovar');
const status = document.getElementById('status');
return {{
  frames: canvas ? Number(canvas.dataset.frames || 0) : null,
  cursor: canvas ? canvas.style.cursor : null,
  status: status && !status.hidden ? status.textContent : null,
  program: document.body.dataset.program || null,
{fields}
}};
"""


# An entry of page_state: whether the page shows that it has ended.
ENDED = "  ended: (() => { const e = document.getElementById('ended'); return !!e && !e.hidden && e.isConnected; })(),"


def wait_still(frames, quiet, timeout):
    """Waits until frames() (the page's count of pictures) has not changed
    for quiet seconds; raises AssertionError after timeout."""
    end = time.monotonic() + timeout
    seen, since = frames(), time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.05)
        now = frames()
        if now != seen:
            seen, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return
    raise AssertionError(f"the picture kept changing for {timeout} s")


def poll(probe, done, seconds, every):
    """Calls probe() every `every` seconds until done(value) is true, and
    once more when `seconds` have passed: the last value and what done said
    of it."""
    end = time.monotonic() + seconds
    while True:
        value = probe()
        said = done(value)
        if said or time.monotonic() > end:
            return value, said
        time.sleep(every)
