#!/usr/bin/env python3
"""The README's phone screenshot: the web page in headless Chromium on an
emulated phone in landscape (844 x 390 CSS pixels at a device pixel ratio of
3, touch), two people play the twelve placements of scripts/screenshot.sh by
touch, and a finger rests on an empty cell with the loupe showing it. Moves
between people involve no randomness, so the picture changes only when the
page or the drawing does.

  web-screenshot.py --page build-web/lumovar-web [--out docs/phone.png]
  web-screenshot.py --page build-web/lumovar-web --out NEW.png --check docs/phone.png
      also fails unless NEW.png has the pixels of docs/phone.png
"""
import argparse
import base64
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "platform", "web", "tests"))
sys.dont_write_bytecode = True
from pagetest import TOP, Server, canvas_rect, chrome, kind_button, load_png, need_page, poll  # noqa: E402

SCREEN = {"width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True,
          "screenOrientation": {"type": "landscapePrimary", "angle": 90}}
MOVES = [102, 83, 121, 85, 84, 106, 87, 65, 64, 66, 82, 125]
RESTING = 107  # where the finger rests at the end, an empty cell beside the panels
SWATCH = (552, 284)  # the swatch before "TURN !": the colour of the player to move
COLOURS = {1: [90, 90, 246], 2: [246, 90, 90]}


def cell_point(cell):
    x = 26 * (cell % 19) + 22
    y = 39 * (cell // 19) + 22
    return (x, y + 26) if cell & 1 else (x, y + 13)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True)
    parser.add_argument("--out", default=os.path.join(HERE, "..", "docs", "phone.png"))
    parser.add_argument("--check")
    args = parser.parse_args()
    need_page(args.page)
    profile = tempfile.mkdtemp(prefix="lumovar-shot-")
    server = Server(args.page, "--quiet")
    driver = None
    try:
        driver = chrome(profile)
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", SCREEN)
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        driver.get(server.url)
        js = driver.execute_script

        def frames():
            return int(js("return document.getElementById('lumovar').dataset.frames || 0"))

        def pixel(x, y):
            return js("return Array.from(document.getElementById('lumovar').getContext('2d')"
                      ".getImageData(arguments[0], arguments[1], 1, 1).data.slice(0, 3))", x, y)

        def touch(kind, point=None):
            points = []
            if point:
                left, top, width, height = canvas_rect(driver)
                points = [{"x": left + (point[0] + 0.5) * width / 768, "y": top + (point[1] + 0.5) * height / 512}]
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

        def tap(point):
            touch("touchStart", point)
            touch("touchEnd")

        def wait(what, condition, seconds=20):
            if not poll(condition, bool, seconds, 0.05)[1]:
                raise SystemExit(f"web-screenshot: timed out waiting for {what}")

        wait("the first picture", lambda: frames() > 0)
        tap(kind_button(2, 0))  # player 2 a person
        tap(TOP)
        player = 1
        for cell in MOVES:
            wait(f"player {player}'s turn", lambda: pixel(*SWATCH) == COLOURS[player])
            tap(cell_point(cell))
            wait(f"the panel on cell {cell}", lambda: pixel(*cell_point(cell)) == COLOURS[player])
            player = 3 - player
        wait(f"player {player}'s turn", lambda: pixel(*SWATCH) == COLOURS[player])
        touch("touchStart", cell_point(RESTING))
        wait("the loupe", lambda: js("return !document.getElementById('loupe').hidden"))
        time.sleep(0.5)
        shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})
        out = os.path.abspath(args.out)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out + ".tmp", "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        os.replace(out + ".tmp", out)
        print(f"web-screenshot: wrote {out}")
        if args.check:
            check(args.check, out)
    finally:
        if driver:
            driver.quit()
        server.close()
        shutil.rmtree(profile, ignore_errors=True)


def check(committed, fresh):
    """Fails unless the fresh screenshot shows what the committed one does."""
    if not os.path.isfile(committed):
        raise SystemExit(f"web-screenshot: {committed} is missing: run scripts/web-screenshot.py and commit it")
    old, new = load_png(committed), load_png(fresh)
    if (old.width, old.height) != (new.width, new.height):
        raise SystemExit(f"web-screenshot: {committed} is {old.width} x {old.height}, the page now shows "
                         f"{new.width} x {new.height}: run scripts/web-screenshot.py and commit it")
    differing = old.differing(new, (old.width, old.height, 0, 0))
    if differing:
        raise SystemExit(f"web-screenshot: {committed} is out of date ({differing} pixels differ; new picture in "
                         f"{fresh}): run scripts/web-screenshot.py and commit it")
    print(f"web-screenshot: {committed} matches the page")


if __name__ == "__main__":
    main()
