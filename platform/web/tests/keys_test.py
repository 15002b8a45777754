#!/usr/bin/env python3
"""The web page played by keys alone, in headless Chromium: a whole game
against the computer at level 3 whose every placement is chosen from what the
page's live regions said, never from the picture; the same placements made
with the mouse give the same pictures; and the focus mark lies over the
game's picture, never in it.

Environment (keys.cmake sets it): as browser_test.py.

One case: python3 keys_test.py KeysTest.test_a_whole_game_by_keys
"""
import os
import re
import shutil
import sys
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True
from browser_test import PAGE, NEUTRAL, PageTest, cell_point
from pagetest import TOP, kind_button

# The rows' on-board columns, for the mouse's replay of the placements.
ROW_COLUMNS = [(9, 9), (8, 10), (7, 11), (1, 17), (2, 16), (3, 15), (3, 15), (2, 16), (1, 17), (7, 11), (8, 10),
               (9, 9)]

# Before the page's scripts: every change of the two live regions, in order.
WATCH_REGIONS = """
window.lumovarHeard = [];
document.addEventListener('DOMContentLoaded', () => {
  for (const id of ['said', 'keys']) {
    const region = document.getElementById(id);
    new MutationObserver(() => {
      window.lumovarHeard.push({region: id, lines: Array.from(region.querySelectorAll('p'), p => p.textContent)});
    }).observe(region, {childList: true, subtree: true, characterData: true});
  }
});
"""

# A digest of the game's own picture: the canvas's pixels, without what lies
# over it.
DIGEST = """
const done = arguments[arguments.length - 1];
const c = document.getElementById('lumovar');
const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
crypto.subtle.digest('SHA-256', data).then(
  (d) => done(Array.from(new Uint8Array(d), b => b.toString(16).padStart(2, '0')).join('')));
"""

CELL_WORDS = re.compile(r"^Row (\d+), cell (\d+) of (\d+): (empty|blue|red)(?:; (Blue|Red) may (not )?place here)?")
ROW_PLACES = re.compile(r"Row (\d+): [^.]*\.(?: Blue may place at ([0-9, ]+)\.)?")

# A game keeps the same seed in both pages: the worker's clock is frozen, so
# the computer's choices among equal moves are the same.
FROZEN_CLOCK = "Date.now = () => 1767225600000;\n"


def cell_of(row, position):
    first = ROW_COLUMNS[row - 1][0]
    return (row - 1) * 19 + first + position - 1


class KeysTest(PageTest):

    def fixed_clock_page(self):
        folder = os.path.join(self.work, "fixed-clock")
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(PAGE, folder)
        worker = os.path.join(folder, "worker.js")
        with open(worker) as f:
            text = f.read()
        with open(worker, "w") as f:
            f.write(FROZEN_CLOCK + text)
        return folder

    def heard(self, page):
        return page.script("return window.lumovarHeard")

    def keys_said(self, page):
        return int(page.script("return Number(document.getElementById('keys').dataset.said || 0)"))

    def key(self, page, key, shift=False):
        """Presses key on the focused canvas; what the keys' region says."""
        before = self.keys_said(page)
        chain = ActionChains(page.driver)
        if shift:
            chain.key_down(Keys.SHIFT).send_keys(key).key_up(Keys.SHIFT)
        else:
            chain.send_keys(key)
        chain.perform()
        self.wait(page, lambda s: self.keys_said(page) > before, 20, f"words for the key {key!r}")
        return page.script("return document.getElementById('keys').textContent")

    def said_lines(self, page):
        return page.script("return Array.from(document.querySelectorAll('#said p'), p => p.textContent)")

    def wait_for_turn(self, page, since):
        """Waits, after the region change number since, for Blue to be asked
        to place or for the result; True when Blue is to place."""
        def turn_or_end(_):
            for entry in self.heard(page)[since:]:
                if entry["region"] != "said":
                    continue
                if entry["lines"][-1:] == ["Put Panel !"]:
                    return "turn"
                if entry["lines"][:1] == ["END GAME !!"]:
                    return "end"
            return None
        self.wait(page, turn_or_end, 120, "Blue's turn or the result",
                  what_else=lambda: self.heard(page)[-3:])
        page.settle()
        return turn_or_end(None) == "turn"

    def digest(self, page):
        return page.driver.execute_async_script(DIGEST)

    def test_a_whole_game_by_keys(self):
        folder = self.fixed_clock_page()
        page = self.started(self.open(folder, before=WATCH_REGIONS))
        page.settle()
        # Tab from the page reaches the canvas; nothing else takes the focus.
        ActionChains(page.driver).send_keys(Keys.TAB).perform()
        self.assertEqual(page.script("return document.activeElement.id"), "lumovar")
        self.assertEqual(self.key(page, Keys.TAB), "Blue: MAN, selected.")
        self.assertEqual(self.key(page, Keys.TAB), "Red: MAN, not selected.")
        # Player 2's buttons: the human's, then levels 0 to 5; four right is
        # level 3.
        for _ in range(4):
            words = self.key(page, Keys.ARROW_RIGHT)
        self.assertEqual(words, "Red: COMPUTER 3, not selected.")
        self.assertEqual(self.key(page, Keys.ENTER), "Red: COMPUTER 3, selected.")
        self.assertEqual(self.key(page, Keys.TAB), "Top button: ＧＡＭＥ")
        self.keep_shot(page, "page-mark-on-button.png")
        self.mark_lies_over_the_picture(page)
        start = len(self.heard(page))
        self.key(page, Keys.ENTER)
        self.assertTrue(self.wait_for_turn(page, start))
        # The kind-and-level buttons are skipped now: Tab goes to the board.
        words = self.key(page, Keys.TAB)
        self.assertRegex(words, CELL_WORDS)
        self.keep_shot(page, "page-mark-on-cell.png")
        self.mark_lies_over_the_picture(page)

        pictures = [self.digest(page)]
        placements = []
        while True:
            board = self.key(page, "b")
            choices = [(int(r), int(p.split(",")[0])) for r, p in ROW_PLACES.findall(board) if p]
            self.assertTrue(choices, f"Blue is to place but the board offers no cell: {board}")
            row, position = choices[0]
            here = CELL_WORDS.match(words)
            for _ in range(40):
                at = (int(here.group(1)), int(here.group(2)))
                if at == (row, position):
                    break
                arrow = (Keys.ARROW_DOWN if at[0] < row else Keys.ARROW_UP if at[0] > row else
                         Keys.ARROW_RIGHT if at[1] < position else Keys.ARROW_LEFT)
                words = self.key(page, arrow)
                here = CELL_WORDS.match(words)
                self.assertIsNotNone(here, f"the keys left the board: {words}")
            self.assertEqual(at, (row, position), "the arrows did not reach the cell")
            self.assertIn("Blue may place here", words, "a cell the board offered is not placeable")
            placements.append(cell_of(row, position))
            since = len(self.heard(page))
            placed = self.key(page, " ")
            self.assertIn(f"Blue placed on row {row}, cell {position} of", placed)
            turn = self.wait_for_turn(page, since)
            pictures.append(self.digest(page))
            if not turn:
                break
            words = self.key(page, Keys.ARROW_LEFT)  # where the keys are now
            if not CELL_WORDS.match(words):
                self.fail(f"the keys are not on the board: {words}")
        self.note(f"{len(placements)} placements by keys: {placements}")

        # The result, as the live regions and the picture tell it.
        said = self.said_lines(page)
        self.assertEqual(said[0], "END GAME !!")
        state = self.key(page, "s")
        self.note(f"S says: {state}")
        swatch = page.settle().pixel(552, 316)
        winner = {(90, 90, 246): "Blue", (246, 90, 90): "Red"}.get(swatch)
        if winner:
            self.assertEqual(said[1], f"{winner}: WIN !!")
            self.assertTrue(state.startswith(f"Game over: {winner} wins."), state)
        else:
            self.assertEqual(said[1], "DRAWN GAME !!")
            self.assertTrue(state.startswith("Game over: drawn."), state)
        self.write_transcript(page, placements)

        # The same placements with the mouse, in a page of its own: the same
        # game's pictures.
        mouse = self.started(self.open(folder, before=WATCH_REGIONS))
        mouse.settle()
        start = len(self.heard(mouse))
        mouse.click(*kind_button(2, 4))
        mouse.click(*TOP)
        self.assertTrue(self.wait_for_turn(mouse, start))
        # Off "ＧＡＭＥ" onto the board, as the keys went: its hover arrow goes.
        mouse.move(*cell_point(104))
        mouse.settle()
        self.assertEqual(self.digest(mouse), pictures[0], "the started games' pictures differ")
        for i, cell in enumerate(placements):
            since = len(self.heard(mouse))
            mouse.click(*cell_point(cell))
            self.wait_for_turn(mouse, since)
            self.assertEqual(self.digest(mouse), pictures[i + 1],
                             f"the picture after placement {i + 1} (cell {cell}) differs from the keys' game")

    def keep_shot(self, page, name):
        """The page as a person sees it, focus mark included."""
        page.settle()
        page.driver.get_screenshot_as_file(os.path.join(self.work, name))

    def mark_lies_over_the_picture(self, page):
        """The screen shows the mark where the page says it is; the game's own
        canvas does not hold it."""
        box = page.script("return document.getElementById('focus').dataset.mark")
        self.assertTrue(box, "no focus mark")
        left, top, width, height = (int(v) for v in box.split())
        shown = page.shot()
        own = page.script("""
          const c = document.getElementById('lumovar');
          return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);""")
        outside, ring = 0, 0
        for y in range(512):
            for x in range(768):
                i = 4 * (y * 768 + x)
                if shown.pixel(x, y) != tuple(own[i:i + 3]):
                    if left <= x < left + width and top <= y < top + height:
                        ring += shown.pixel(x, y) == (255, 255, 0)
                    else:
                        outside += 1
        self.assertEqual(outside, 0, "the screen differs from the game's picture outside the focus mark")
        self.assertGreater(ring, 20, "the focus mark is not on the screen")
        own_yellow = sum(1 for i in range(0, len(own), 4) if own[i:i + 3] == [255, 255, 0])
        self.assertEqual(own_yellow, 0, "the focus mark is in the game's picture")

    def write_transcript(self, page, placements):
        """What the live regions said, up to the eleventh placement by Blue."""
        lines, count = [], 0
        for entry in self.heard(page):
            text = " | ".join(entry["lines"])
            if entry["region"] == "keys" and "Blue placed on" in text:
                count += 1
                if count > 10:
                    break
            lines.append(f"{entry['region']:5} {text}")
        with open(os.path.join(self.work, "transcript.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        self.note(f"transcript of the first ten placements: {os.path.join(self.work, 'transcript.txt')}")

    def test_the_mouse_takes_the_pointer_back(self):
        page = self.started(self.open(before=WATCH_REGIONS))
        first = page.settle()
        ActionChains(page.driver).send_keys(Keys.TAB).perform()
        self.assertEqual(self.key(page, Keys.ARROW_LEFT), "Row 6, cell 6 of 13: red.")
        self.assertFalse(page.script("return document.getElementById('focus').hidden"))
        # S and B read without moving anything.
        self.assertEqual(self.key(page, "s"),
                         "Setup: Blue is MAN, Red is COMPUTER 0. Blue 3, Red 3, empty 102. No move yet.")
        self.assertTrue(self.key(page, "b").startswith("Row 1: empty. Row 2: 3 empty."))
        page.move(*NEUTRAL)
        self.wait(page, lambda s: page.script("return document.getElementById('focus').hidden"), 10,
                  "the mark to go on a mouse move")
        self.assertEqual(page.settle().differing(first), 0, "the picture is not the first one again")
        # The keys take the pointer up where the mouse left it: on "ＧＡＭＥ",
        # Down is "Ｅ Ｎ Ｄ", and Escape asks "Ｅ Ｎ Ｄ？" as a right press does.
        page.move(*TOP)
        self.assertEqual(self.key(page, Keys.ARROW_DOWN), "Bottom button: Ｅ Ｎ Ｄ")
        self.key(page, Keys.ESCAPE)
        self.wait(page, lambda s: self.said_lines(page) == ["Ｅ Ｎ Ｄ？"], 10, "the prompt")
        self.wait_picture(page, self.reference("prompt"), [(216, 116, 528, 260)], 10, "the prompt's picture")
        # Up to "Ｙ Ｅ Ｓ", Enter: the game ends.
        self.assertEqual(self.key(page, Keys.ARROW_UP), "Top button: Ｙ Ｅ Ｓ")
        ActionChains(page.driver).send_keys(Keys.ENTER).perform()
        self.wait(page, lambda s: s["ended"], 10, "the notice that the game has ended")


if __name__ == "__main__":
    unittest.main(verbosity=2)
