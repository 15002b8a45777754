#!/usr/bin/env python3
"""The web page on phones, tablets and other screens, in headless Chromium
with the screen emulated (Emulation.setDeviceMetricsOverride) and touch
input (Emulation.setTouchEmulationEnabled, Input.dispatchTouchEvent): the
picture fits what the player sees at the scale the page promises, crisp
where that scale is whole; it refits a running game; a finger aims with a
loupe and presses when it lifts; the installed app's display.

Environment (phone.cmake sets it): as browser_test.py, and
  LUMOVAR_CLI            the native lumovar-cli, which tells the legal cells
                         of the positions a touch game meets

One case: python3 phone_test.py PhoneTest.test_screens
"""
import base64
import math
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
from browser_test import BOTTOM, CAPTIONS, LINE0, LINE1, NEUTRAL, OPENING, Page, PageTest, cell_point
from pagetest import HEIGHT, STRIP_POINT, TOP, WIDTH, Picture, chrome, kind_button

CLI = os.environ.get("LUMOVAR_CLI", "")

# name, CSS width and height, device pixel ratio, touch screen
SCREENS = {
    "phone_portrait": (390, 844, 3, True),
    "phone_landscape": (844, 390, 3, True),
    "small_phone_landscape": (667, 375, 2, True),
    "smallest_portrait": (320, 480, 1, True),
    "smallest_landscape": (480, 320, 4, True),
    "tablet_landscape": (1180, 820, 2, True),
    "tablet_portrait": (820, 1180, 2, True),
    "laptop_125": (1536, 730, 1.25, False),
    "laptop_150": (1440, 900, 1.5, False),
    "laptop_2625": (1280, 600, 2.625, False),
    "monitor_4k": (3840, 2160, 1, False),
    "monitor_4k_touch": (3840, 2160, 1, True),
    "monitor_4k_150": (2560, 1440, 1.5, False),
}


def expected_scale(width, height, ratio, touch):
    """Device pixels per game pixel for a space of width x height CSS
    pixels: the whole number at or below the exact fit, with a mouse always
    (unless not even 1 fits), with a finger when it is 80 % of the fit."""
    exact = min(width * ratio / WIDTH, height * ratio / HEIGHT)
    whole = math.floor(exact + 1e-9)
    if whole < 1:
        return exact
    if not touch or whole >= 0.8 * exact:
        return whole
    return exact


# What the page shows of its layout, in CSS pixels.
LAYOUT = """
const c = document.getElementById('lumovar');
if (!c) return {ended: !document.getElementById('ended').hidden, frames: null, loupe: null};
const r = c.getBoundingClientRect();
const root = document.documentElement;
const vv = window.visualViewport;
const loupe = document.getElementById('loupe');
const l = loupe.getBoundingClientRect();
return {rect: [r.left, r.top, r.width, r.height], scale: Number(c.dataset.scale), crisp: c.dataset.crisp,
        fits: Number(document.body.dataset.fits || 0), frames: Number(c.dataset.frames || 0),
        ratio: window.devicePixelRatio, view: [vv.offsetLeft, vv.offsetTop, vv.width, vv.height],
        scroll: [root.scrollWidth, root.scrollHeight, root.clientWidth, root.clientHeight],
        turn: !document.getElementById('turn').hidden, coarse: matchMedia('(pointer: coarse)').matches,
        cursor: c.style.cursor,
        loupe: loupe.hidden ? null : {rect: [l.left, l.top, l.width, l.height], x: Number(loupe.dataset.x),
                                      y: Number(loupe.dataset.y), zoom: Number(loupe.dataset.zoom),
                                      reach: Number(loupe.dataset.reach)}};
"""

# The loupe's pixels against the canvas's around its point: how many device
# pixels of its game pixels differ from the picture's, leaving out those
# under its marks.
LOUPE_DIFFERS = """
const loupe = document.getElementById('loupe');
const canvas = document.getElementById('lumovar');
const x = Number(loupe.dataset.x), y = Number(loupe.dataset.y);
const zoom = Number(loupe.dataset.zoom), reach = Number(loupe.dataset.reach);
const shown = loupe.getContext('2d').getImageData(0, 0, loupe.width, loupe.height).data;
const picture = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let differing = 0, compared = 0;
for (let gy = -reach; gy <= reach; ++gy) for (let gx = -reach; gx <= reach; ++gx) {
  // The frame and the cross hair's arms lie beside the point, in line
  // with it; the point itself shows.
  const ax = Math.abs(gx), ay = Math.abs(gy);
  if ((gx || gy) && ((ax <= 1 && ay <= 7) || (ay <= 1 && ax <= 7))) continue;
  const px = x + gx, py = y + gy;
  if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) continue;
  const want = 4 * (py * canvas.width + px);
  // Every device pixel of the game pixel's block.
  for (let dy = 0; dy < zoom; ++dy) for (let dx = 0; dx < zoom; ++dx) {
    const at = 4 * (((gy + reach) * zoom + dy) * loupe.width + (gx + reach) * zoom + dx);
    ++compared;
    if (shown[at] !== picture[want] || shown[at + 1] !== picture[want + 1] || shown[at + 2] !== picture[want + 2])
      ++differing;
  }
}
return [differing, compared];
"""

# The 108 cells' owners, read off the picture at each on-board cell's middle.
OWNERS = """
const context = document.getElementById('lumovar').getContext('2d');
return arguments[0].map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
"""
CELL_GREEN, BLUE, RED = (0, 98, 0), (90, 90, 246), (246, 90, 90)
OWNER_OF = {CELL_GREEN: "0", BLUE: "1", RED: "2"}
TURN_STRIP_1 = (600, 60)  # cyan while player 1 is to move
CYAN = (90, 246, 246)
MAGENTA = (246, 90, 246)
GREEN = (0, 82, 0)

# Before the page's scripts: every orientation lock the page asks for.
WATCH_LOCK = """
window.lumovarLocks = [];
if (screen.orientation && screen.orientation.lock) {
  const lock = screen.orientation.lock.bind(screen.orientation);
  screen.orientation.lock = (o) => { window.lumovarLocks.push(o); return lock(o); };
}
"""


class PhonePage(Page):
    """A page in a browser whose screen is emulated; positions in canvas
    pixels."""

    def __init__(self, url, work, screen, insets=None, flags=(), metrics=True):
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=work)
        self.driver = chrome(self.profile, window="1024,768", flags=flags)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_LOCK})
        if metrics:
            self.emulate(screen, insets)
        self.driver.get(url)

    def emulate(self, screen, insets=None):
        width, height, ratio, touch = screen
        self.screen = screen
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch,
            "screenOrientation": {"type": "portraitPrimary" if height > width else "landscapePrimary",
                                  "angle": 0 if height > width else 90}})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": touch, "maxTouchPoints": 5 if touch else 1})
        if insets is not None:
            self.driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": insets})

    def state(self):
        # What PageTest.wait reads, and the layout.
        s = self.driver.execute_script(LAYOUT)
        status = self.driver.execute_script(
            "const s = document.getElementById('status'); return s.hidden ? null : s.textContent")
        s.update(status=status, program=self.driver.execute_script("return document.body.dataset.program || null"))
        return s

    def touch(self, kind, *points):
        """touchStart, touchMove, touchEnd or touchCancel with the fingers
        at these canvas points (ids in order)."""
        touches = []
        for i, (x, y) in enumerate(points):
            cx, cy = self.client(x, y)
            touches.append({"x": cx, "y": cy, "id": i, "radiusX": 8, "radiusY": 8})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": touches})

    def picture(self):
        """The canvas's own 768 x 512 pixels, as the page drew them."""
        data = self.driver.execute_script(
            "const d = document.getElementById('lumovar').getContext('2d').getImageData(0, 0, 768, 512).data;"
            "let s = ''; for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
            "return btoa(s);")
        return Picture(WIDTH, HEIGHT, base64.b64decode(data))

    def pixel(self, x, y):
        return tuple(self.driver.execute_script(
            "return Array.from(document.getElementById('lumovar').getContext('2d')"
            ".getImageData(arguments[0], arguments[1], 1, 1).data.slice(0, 3))", x, y))


def scaled(picture, k):
    """The RGB bytes of picture with each pixel a k x k block."""
    rows = []
    for y in range(picture.height):
        row = picture.rgb[3 * y * picture.width:3 * (y + 1) * picture.width]
        wide = b"".join(row[i:i + 3] * k for i in range(0, len(row), 3))
        rows.append(wide * k)
    return b"".join(rows)


class PhoneTest(PageTest):

    def open_screen(self, screen, insets=None, flags=(), isolation=True, metrics=True):
        url = self.serve(isolation=isolation)
        page = PhonePage(url, self.work, screen, insets, flags, metrics)
        self.pages.append(page)
        self.addCleanup(page.close)
        return page

    def fitted(self, page):
        """The layout once the first picture is shown and the page has
        fitted it since its last change of screen."""
        self.wait(page, lambda s: s["frames"] and s["program"], 30, "the first picture")
        time.sleep(0.3)
        return page.state()

    def check_fit(self, name, screen, layout, space=None):
        """The picture lies in the space (the whole view by default), the
        document does not scroll, the scale follows the rule, and the corner
        sits on a device pixel."""
        width, height, ratio, touch = screen
        space = space or (0, 0, width, height)
        left, top, w, h = layout["rect"]
        want = expected_scale(space[2], space[3], ratio, touch)
        self.note(f"{name}: {width} x {height} at {ratio}, touch {touch}: scale {layout['scale']:.4f} "
                  f"(want {want:.4f}), picture {w:.2f} x {h:.2f} CSS px at ({left:.2f}, {top:.2f})")
        self.assertEqual(layout["ratio"], ratio)
        self.assertEqual(layout["coarse"], touch, "the emulated pointer is not what the screen says")
        self.assertAlmostEqual(layout["scale"], want, places=9, msg=f"{name}: the scale")
        eps = 0.02
        self.assertGreaterEqual(left, space[0] - eps, f"{name}: the picture's left edge is off the screen")
        self.assertGreaterEqual(top, space[1] - eps, f"{name}: the picture's top is off the screen")
        self.assertLessEqual(left + w, space[0] + space[2] + eps, f"{name}: the right side is cut off")
        self.assertLessEqual(top + h, space[1] + space[3] + eps, f"{name}: the bottom is cut off")
        # The browser reports layout in steps of 1/64 pixel.
        grid = 0.05
        self.assertAlmostEqual(w * ratio, WIDTH * want, delta=1 if want % 1 else grid)
        self.assertAlmostEqual(h * ratio, HEIGHT * want, delta=1 if want % 1 else grid)
        for edge in (left, top):
            self.assertAlmostEqual(edge * ratio, round(edge * ratio), delta=grid,
                                   msg=f"{name}: the corner is not on a device pixel")
        sw, sh, cw, ch = layout["scroll"]
        self.assertLessEqual((sw, sh), (cw, ch), f"{name}: the document is larger than the view")
        return want

    def check_crisp(self, name, page, k):
        """An element screenshot is the first picture with each pixel a
        k x k block."""
        first = self.reference("first")
        shot = page.shot()
        self.assertEqual((shot.width, shot.height), (k * WIDTH, k * HEIGHT), f"{name}: screenshot size")
        want = scaled(first, k)
        if shot.rgb != want:
            wrong = sum(shot.rgb[i:i + 3] != want[i:i + 3] for i in range(0, len(want), 3))
            self.fail(f"{name}: {wrong} of {k * k * WIDTH * HEIGHT} screen pixels differ from the first picture "
                      f"scaled by {k}")

    def test_screens(self):
        for name, screen in SCREENS.items():
            with self.subTest(screen=name), self.keeping():
                page = self.open_screen(screen)
                layout = self.fitted(page)
                k = self.check_fit(name, screen, layout)
                # Scrolling moves nothing.
                page.driver.execute_script("window.scrollTo(0, 300); document.documentElement.scrollTop = 300;")
                self.assertEqual(page.driver.execute_script("return [window.scrollX, window.scrollY]"), [0, 0])
                if k == int(k):
                    self.assertEqual(layout["crisp"], "true")
                    self.check_crisp(name, page, int(k))
                else:
                    self.assertEqual(layout["crisp"], "false")
                # In portrait on a touch screen, a picture under two thirds of
                # the area it would have in landscape asks to turn.
                width, height, ratio, touch = screen
                across = expected_scale(height, width, ratio, touch)
                self.assertEqual(layout["turn"], touch and height > width and k * k < across * across * 2 / 3,
                                 f"{name}: the line that suggests turning")
                page.close()

    def test_safe_area(self):
        # A phone in landscape with a notch on the left and the home bar below.
        screen = SCREENS["phone_landscape"]
        insets = {"top": 0, "left": 47, "right": 47, "bottom": 21}
        page = self.open_screen(screen, insets)
        layout = self.fitted(page)
        space = (47, 0, screen[0] - 94, screen[1] - 21)
        self.check_fit("notched phone", screen, layout, space)

    def test_refits_a_running_game(self):
        page = self.open_screen(SCREENS["phone_landscape"])
        self.fitted(page)
        over = self.reference("over")
        page.tap(*kind_button(1, 1))
        page.tap(*kind_button(2, 1))
        page.tap(*TOP)
        self.wait(page, lambda s: s["cursor"] in ("wait", "progress"), 20, "the first computer move")
        fits = page.state()["fits"]
        # Turned to portrait, then opened out into a tablet, while it plays.
        for name in ("phone_portrait", "tablet_landscape", "small_phone_landscape"):
            page.emulate(SCREENS[name])
            state = self.wait(page, lambda s: abs(s["scale"] - expected_scale(*SCREENS[name])) < 1e-9, 10,
                              f"the picture to fit the {name}")
            self.check_fit(name, SCREENS[name], page.state())
            self.assertGreater(state["fits"], fits)
            fits = state["fits"]
            time.sleep(0.5)
        # It never fits in a loop: a quiet page stops refitting.
        time.sleep(1)
        self.assertLessEqual(page.state()["fits"], fits + 1, "the page keeps fitting itself")
        self.wait_shot(page, lambda shot: shot.width and page_region_equal(page, over, LINE0), 150,
                       "END GAME !! after the refits")

    # ---- Touch ----

    def start_people(self, page):
        """Both players people, and the game started, by touch: the captions
        of a game and "Put Panel !" for player 1."""
        started = self.reference("started")
        page.tap(*kind_button(2, 0))
        page.tap(*TOP)
        self.wait(page, lambda s: page_region_equal(page, started, CAPTIONS) and
                  page_region_equal(page, started, LINE1), 10, "the started game")

    def test_touch_aims_then_presses(self):
        first, started = self.reference("first"), self.reference("started")
        page = self.open_screen(SCREENS["phone_landscape"])
        self.fitted(page)
        # A finger resting on the top button marks it, as a mouse would, and
        # presses nothing; lifted off the picture, it changes its mind.
        page.touch("touchStart", TOP)
        self.wait(page, lambda s: page.pixel(531, 412) == MAGENTA, 5, "the hover mark under the finger")
        self.assertIsNotNone(page.state()["loupe"], "no loupe while the finger rests")
        page.touch("touchMove", (TOP[0], 490))
        page.touch("touchMove", (TOP[0], 600))
        page.touch("touchEnd")
        time.sleep(0.5)
        self.assertIsNone(page.state()["loupe"], "the loupe stayed after the lift")
        self.assertEqual(page.pixel(531, 412), GREEN, "the hover mark stayed after the finger left")
        self.assertTrue(page_region_equal(page, first, CAPTIONS), "a lift off the picture pressed the button")

        self.start_people(page)
        # Lands on a cell where nobody may place, slides to the opening: the
        # panel goes there, and no refusal is written on the way.
        wrong = cell_point(9)
        page.touch("touchStart", wrong)
        self.wait(page, lambda s: s["loupe"] is not None, 5, "the loupe")
        loupe = page.state()["loupe"]
        self.assertEqual((loupe["x"], loupe["y"]), wrong)
        differing, compared = page.driver.execute_script(LOUPE_DIFFERS)
        self.note(f"loupe at {wrong}: {loupe}; {differing} of {compared} device pixels differ from the picture")
        self.assertGreater(compared, 0)
        self.assertEqual(differing, 0, "the loupe does not show the picture around the point")
        left, top, w, h = loupe["rect"]
        width, height = SCREENS["phone_landscape"][:2]
        self.assertTrue(0 <= left and left + w <= width and 0 <= top and top + h <= height,
                        f"the loupe is off the screen: {loupe['rect']}")
        cx, cy = page.client(*wrong)
        self.assertFalse(left <= cx <= left + w and top <= cy <= top + h, "the loupe lies under the finger")
        page.touch("touchMove", cell_point(OPENING))
        self.wait(page, lambda s: s["loupe"] and (s["loupe"]["x"], s["loupe"]["y"]) == cell_point(OPENING), 5,
                  "the loupe to follow the finger")
        time.sleep(0.3)
        self.assertEqual(page.pixel(*cell_point(OPENING)), CELL_GREEN, "a resting finger placed a panel")
        self.assertTrue(page_region_equal(page, started, LINE1), "a press on the way: the instruction line changed")
        page.touch("touchEnd")
        self.wait(page, lambda s: page.pixel(*cell_point(OPENING)) == BLUE, 5, "the panel where the finger lifted")
        self.assertEqual(page.pixel(*wrong), CELL_GREEN)
        self.assertIsNone(page.state()["loupe"])

    def test_second_finger_and_cancel(self):
        page = self.open_screen(SCREENS["phone_landscape"])
        self.fitted(page)
        self.start_people(page)
        before = page.picture()
        # The first finger rests below the board; a second one lands on the
        # opening and lifts: nothing; then the first lifts where nothing is.
        page.touch("touchStart", NEUTRAL)
        page.touch("touchStart", NEUTRAL, cell_point(OPENING))
        page.touch("touchEnd", NEUTRAL)
        time.sleep(0.3)
        page.touch("touchEnd")
        time.sleep(0.5)
        self.assertEqual(page.pixel(*cell_point(OPENING)), CELL_GREEN, "the second finger placed a panel")
        # A touch the browser takes back presses nothing.
        page.touch("touchStart", cell_point(OPENING))
        self.wait(page, lambda s: s["loupe"] is not None, 5, "the loupe")
        page.touch("touchCancel")
        time.sleep(0.5)
        self.assertIsNone(page.state()["loupe"])
        self.assertEqual(page.pixel(*cell_point(OPENING)), CELL_GREEN, "a cancelled touch placed a panel")
        self.assertEqual(page.picture().differing(before, (216, 116, 528, 260)), 0, "the messages changed")
        # The tap that follows still places.
        page.tap(*cell_point(OPENING))
        self.wait(page, lambda s: page.pixel(*cell_point(OPENING)) == BLUE, 5, "a tap to place")

    def test_positions_map_to_game_pixels(self):
        # The top command button's box begins at x = 536 and ends before 728:
        # a point in the middle of each game pixel on either side of its
        # edges, at a fractional and at whole scales, by finger and by mouse.
        for name in ("phone_portrait", "laptop_125", "monitor_4k_150", "smallest_portrait"):
            with self.subTest(screen=name), self.keeping():
                page = self.open_screen(SCREENS[name])
                self.fitted(page)
                touch = SCREENS[name][3]
                for x, marked in ((535, False), (536, True), (727, True), (728, False), (536, True)):
                    if touch:
                        page.touch("touchStart", (x, 412))
                    else:
                        cx, cy = page.client(x, 412)
                        page.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                            "type": "mouseMoved", "x": cx, "y": cy, "button": "none", "buttons": 0})
                    shown, _ = poll_value(lambda: page.pixel(531, 412) == MAGENTA, marked, 2)
                    self.assertEqual(shown, marked, f"{name}: game pixel ({x}, 412) by "
                                                    f"{'finger' if touch else 'mouse'}")
                    if touch:
                        page.touch("touchCancel")
                if touch:
                    # A long press selects nothing; the menu it would bring
                    # (Chromium's emulation sends none) is refused, and the
                    # browser's own gestures are off on the game.
                    page.touch("touchStart", (300, 480))
                    time.sleep(1.5)
                    page.touch("touchEnd")
                    self.assertEqual(page.driver.execute_script("return String(window.getSelection())"), "")
                    refused = page.driver.execute_script(
                        "const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});"
                        "document.getElementById('lumovar').dispatchEvent(e); return e.defaultPrevented")
                    self.assertTrue(refused, "a long press's menu is not refused")
                    style = page.driver.execute_script(
                        "const s = getComputedStyle(document.getElementById('lumovar'));"
                        "return [s.touchAction, s.userSelect || s.webkitUserSelect]")
                    self.assertEqual(style, ["none", "none"])
                page.close()

    def test_command_buttons_by_touch(self):
        page = self.open_screen(SCREENS["small_phone_landscape"])
        self.fitted(page)
        prompt, playing = self.reference("prompt"), self.reference("started")
        self.start_people(page)
        # Each command button, each prompt answered with a tap.
        for button, answer in ((TOP, BOTTOM), (BOTTOM, BOTTOM)):
            page.tap(*button)
            self.wait_shot(page, lambda shot: page_region_equal(page, prompt, CAPTIONS), 10,
                           "Ｙ Ｅ Ｓ and  Ｎ  Ｏ ")
            page.tap(*answer)
            self.wait_shot(page, lambda shot: page_region_equal(page, playing, CAPTIONS), 10,
                           "the game's captions again")
        # "NEW GAME ?" answered yes: setup again.
        page.tap(*TOP)
        self.wait_shot(page, lambda shot: page_region_equal(page, prompt, CAPTIONS), 10, "the prompt")
        page.tap(*TOP)
        first = self.reference("first")
        self.wait_shot(page, lambda shot: page_region_equal(page, first, CAPTIONS), 10, "ＧＡＭＥ and Ｅ Ｎ Ｄ")
        # And END, then YES, ends it.
        page.tap(*BOTTOM)
        self.wait_shot(page, lambda shot: page_region_equal(page, prompt, CAPTIONS), 10, "Ｅ Ｎ Ｄ？")
        page.tap(*TOP)
        self.wait(page, lambda s: s.get("ended"), 10, "the ended notice")

    def test_pinch_places_nothing(self):
        # The first finger rests on the opening; a second lands and both
        # spread (a pinch): the loupe goes, and neither lift places, the
        # first one's on the opening included.
        page = self.open_screen(SCREENS["phone_landscape"])
        self.fitted(page)
        self.start_people(page)
        before = page.picture()
        fingers = lambda kind, *points: page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": page.client(x, y)[0], "y": page.client(x, y)[1], "id": i,
                                           "radiusX": 8, "radiusY": 8} for i, (x, y) in points]})
        opening = cell_point(OPENING)
        fingers("touchStart", (0, opening))
        self.wait(page, lambda s: s["loupe"] is not None, 5, "the loupe")
        fingers("touchStart", (0, opening), (1, NEUTRAL))
        self.wait(page, lambda s: s["loupe"] is None, 5, "the loupe to go once a second finger lands")
        fingers("touchMove", (0, (opening[0] - 30, opening[1] - 20)), (1, (NEUTRAL[0] + 30, NEUTRAL[1])))
        fingers("touchMove", (0, opening), (1, (NEUTRAL[0] + 60, NEUTRAL[1])))
        self.assertIsNone(page.state()["loupe"], "the loupe came back during the pinch")
        fingers("touchEnd", (1, (NEUTRAL[0] + 60, NEUTRAL[1])))  # the first finger lifts on the opening
        time.sleep(0.3)
        fingers("touchEnd")
        time.sleep(0.5)
        self.assertEqual(page.pixel(*opening), CELL_GREEN, "a pinch placed a panel")
        self.assertEqual(page.picture().differing(before, (216, 116, 528, 260)), 0, "the messages changed")
        # The tap that follows still places.
        page.tap(*opening)
        self.wait(page, lambda s: page.pixel(*opening) == BLUE, 5, "a tap to place")

    def test_mouse_capture_lost_releases_the_button(self):
        page = self.open_screen(SCREENS["laptop_150"])
        self.fitted(page)
        # The page loses the pointer while the left button is held on the
        # board (here by the page itself, as when another window takes it).
        page.driver.execute_script("""
          const c = document.getElementById('lumovar');
          c.addEventListener('pointerdown', (e) => setTimeout(() => c.releasePointerCapture(e.pointerId), 50),
                             {once: true});""")
        x, y = page.client(*NEUTRAL)
        mouse = lambda kind, x, y, button="none", buttons=0: page.driver.execute_cdp_cmd(
            "Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button, "buttons": buttons,
                                         "clickCount": 0 if kind == "mouseMoved" else 1})
        mouse("mouseMoved", x, y)
        mouse("mousePressed", x, y, "left", 1)
        time.sleep(0.3)
        mouse("mouseMoved", 2, 2, "left", 1)
        mouse("mouseReleased", 2, 2, "left", 0)
        time.sleep(0.3)
        # The game let go of the button: a press on the strip reaches it.
        self.assertEqual(page.pixel(*STRIP_POINT), GREEN)
        sx, sy = page.client(*STRIP_POINT)
        mouse("mouseMoved", sx, sy)
        mouse("mousePressed", sx, sy, "left", 1)
        mouse("mouseReleased", sx, sy, "left", 0)
        self.wait(page, lambda s: page.pixel(*STRIP_POINT) != GREEN, 5,
                  "the strip to light up after the lost capture")

    def test_installed_app(self):
        # The manifest asks for the whole screen, in landscape.
        page = self.open_screen(SCREENS["laptop_150"])
        self.fitted(page)
        found = page.driver.execute_cdp_cmd("Page.getAppManifest", {})
        parsed = found.get("manifest") or {}
        self.note(f"manifest: display {parsed.get('display')}, orientation {parsed.get('orientation')}")
        self.assertEqual(found.get("errors"), [])
        self.assertEqual(parsed.get("display"), "kFullscreen")
        self.assertEqual(parsed.get("orientation"), "LANDSCAPE")
        # A tab never locks the orientation.
        self.assertEqual(page.driver.execute_script("return window.lumovarLocks"), [])
        page.close()
        # As an app window (Chromium's --app, a standalone display mode),
        # and full screen, the picture fits the whole window.
        url = self.serve()
        for flags, mode in (([f"--app={url}"], "standalone"), ([f"--app={url}", "--start-fullscreen"], "fullscreen")):
            with self.subTest(mode=mode), self.keeping():
                app = PhonePage(url, self.work, None, flags=flags, metrics=False)
                self.pages.append(app)
                self.addCleanup(app.close)
                layout = self.fitted(app)
                shown = app.driver.execute_script(
                    "return ['browser', 'standalone', 'fullscreen'].filter("
                    "m => matchMedia(`(display-mode: ${m})`).matches)")
                view = layout["view"]
                self.note(f"{mode}: display mode {shown}, view {view}, picture {layout['rect']}")
                self.assertEqual(shown, [mode])
                self.check_fit(mode, (view[2], view[3], layout["ratio"], False), layout)
                self.assertEqual(app.driver.execute_script("return window.lumovarLocks"), [])
                app.close()

    # ---- Whole games by touch ----

    def touch_game(self, name):
        """A person, by touch alone, against the computer at level 0: the
        person takes the first legal cell each turn (the native lumovar-cli
        tells them), to the game's end."""
        if not os.access(CLI, os.X_OK):
            raise AssertionError(f"no lumovar-cli at '{CLI}' (LUMOVAR_CLI)")
        over = self.reference("over")
        first = self.reference("first")
        # The on-board cells: coloured as a cell or a panel at their middle,
        # and not under a title banner.
        cells = [c for c in range(228) if first.pixel(*cell_point(c)) in OWNER_OF and
                 not (42 <= cell_point(c)[1] < 75 and not 228 <= cell_point(c)[0] < 284)]
        self.assertEqual(len(cells), 108)
        page = self.open_screen(SCREENS[name])
        self.fitted(page)
        page.tap(*kind_button(2, 1))
        page.tap(*TOP)
        begun = time.monotonic()
        placed = 0
        deadline = begun + 200
        while time.monotonic() < deadline:
            if page_region_equal(page, over, LINE0):
                break
            owners = [tuple(p) for p in page.driver.execute_script(OWNERS, [cell_point(c) for c in cells])]
            if any(o not in OWNER_OF for o in owners) or page.pixel(*TURN_STRIP_1) != CYAN or \
                    page.state()["cursor"] not in ("", "default"):
                time.sleep(0.1)
                continue
            position = "".join(OWNER_OF[o] for o in owners)
            moves = subprocess.run([CLI, "moves", position], capture_output=True, text=True, check=True).stdout
            mine = [int(line.split()[1]) for line in moves.splitlines()
                    if line.startswith("legal:") and int(line.split()[2]) & 1]
            if not mine:
                time.sleep(0.1)
                continue
            page.tap(*cell_point(mine[0]))
            if poll_until(lambda: page.pixel(*cell_point(mine[0])) == BLUE, 3):
                placed += 1
        else:
            self.fail(f"{name}: the game did not end in 200 s ({placed} placements by touch)")
        self.note(f"{name}: {placed} placements by touch, the game over in {time.monotonic() - begun:.1f} s")
        self.assertGreater(placed, 0)
        self.assertTrue(page_region_equal(page, over, (192, 32, 540, 336)), "no NEW GAME ? under the result")

    def test_touch_game_phone_portrait(self):
        self.touch_game("phone_portrait")

    def test_touch_game_phone_landscape(self):
        self.touch_game("phone_landscape")

    def test_touch_game_small_phone_landscape(self):
        self.touch_game("small_phone_landscape")

    def test_touch_game_smallest_portrait(self):
        self.touch_game("smallest_portrait")

    def test_touch_game_tablet_landscape(self):
        self.touch_game("tablet_landscape")

    def test_touch_game_monitor_4k_touch(self):
        self.touch_game("monitor_4k_touch")


def page_region_equal(page, reference, region):
    w, h, left, top = region
    got = page.driver.execute_script(
        "return Array.from(document.getElementById('lumovar').getContext('2d')"
        ".getImageData(arguments[0], arguments[1], arguments[2], arguments[3]).data)", left, top, w, h)
    want = reference.rgb_of(region)
    return all(got[4 * i:4 * i + 3] == list(want[3 * i:3 * i + 3]) for i in range(w * h))


def poll_value(probe, wanted, seconds):
    """probe() until it gives wanted or seconds pass: the last value."""
    end = time.monotonic() + seconds
    while True:
        value = probe()
        if value == wanted or time.monotonic() > end:
            return value, value == wanted
        time.sleep(0.05)


def poll_until(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


if __name__ == "__main__":
    unittest.main(verbosity=2)
