#!/usr/bin/env python3
"""The web page played by keys alone, in one browser engine (LUMOVAR_ENGINE,
as engine_test.py), the keys sent through engines.py as the engine gets them
from a user's keyboard: a whole game against the computer at level 3 whose
every placement is chosen from what the page's live regions said, never from
the picture; the same placements made with the mouse give the same pictures;
the focus mark lies over the game's picture, never in it; and the mouse
takes the pointer back from the keys.

Environment (keys.cmake sets it): as engine_test.py.

One case: LUMOVAR_ENGINE=webkit python3 keys_test.py KeysTest.test_keys_whole_game_against_level_3
"""
import os
import re
import sys
import unittest

sys.dont_write_bytecode = True
import engines
from engine_test import ENGINE, MESSAGES, NEUTRAL, EnginePage, cell_point, setUpModule  # noqa: F401
from pagetest import HEIGHT, TOP, WIDTH, kind_button, poll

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

# A game keeps the same seed in both pages: the worker's clock is frozen, so
# the computer's choices among equal moves are the same.
FROZEN_CLOCK = "Date.now = () => 1767225600000;\n"

# A digest of the game's own picture: the canvas's pixels, without what lies
# over it.
DIGEST = """
const c = document.getElementById('lumovar');
const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
return crypto.subtle.digest('SHA-256', data).then(
  (d) => Array.from(new Uint8Array(d), b => b.toString(16).padStart(2, '0')).join(''));
"""

# The game's own pixels, without the mark's canvas over them.
OWN_PIXELS = """
const c = document.getElementById('lumovar');
return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
"""

KEYS_SAID = "return Number(document.getElementById('keys').dataset.said || 0)"
KEYS_TEXT = "return document.getElementById('keys').textContent"

CELL_WORDS = re.compile(r"^Row (\d+), cell (\d+) of (\d+): (empty|blue|red)(?:; (Blue|Red) may (not )?place here)?")
ROW_PLACES = re.compile(r"Row (\d+): [^.]*\.(?: Blue may place at ([0-9, ]+)\.)?")

YELLOW = (255, 255, 0)  # the focus mark's ring
SWATCH = (552, 316)  # the result's colour, beside "END GAME !!"


def cell_of(row, position):
    first = ROW_COLUMNS[row - 1][0]
    return (row - 1) * 19 + first + position - 1


class KeysTest(EnginePage):

    def watched(self, fixed_clock=False):
        """A copy of the page whose live regions are recorded, its worker's
        clock frozen where asked."""
        return self.copy(page_before=WATCH_REGIONS, worker_before=FROZEN_CLOCK if fixed_clock else "")

    def heard(self):
        return self.browser.script("return window.lumovarHeard")

    def key(self, name, shift=False):
        """Presses the key on what has the focus; what the keys' region says
        of it."""
        before = self.browser.script(KEYS_SAID)
        self.browser.key(name, shift)
        _, held = poll(lambda: self.browser.script(KEYS_SAID), lambda n: n > before, 20, 0.05)
        self.assertTrue(held, f"{ENGINE}: no words for the key {name!r} in 20 s")
        return self.browser.script(KEYS_TEXT)

    def said_lines(self):
        return self.browser.script("return Array.from(document.querySelectorAll('#said p'), p => p.textContent)")

    def wait_for_turn(self, since):
        """Waits, after the region change number since, for Blue to be asked
        to place or for the result; True when Blue is to place."""
        def turn_or_end(heard):
            for entry in heard[since:]:
                if entry["region"] != "said":
                    continue
                if entry["lines"][-1:] == ["Put Panel !"]:
                    return "turn"
                if entry["lines"][:1] == ["END GAME !!"]:
                    return "end"
            return None
        heard, said = poll(self.heard, turn_or_end, 120, 0.1)
        self.assertTrue(said, f"timed out after 120 s waiting for Blue's turn or the result; last heard "
                              f"{heard[-3:]}; page state {self.state()}")
        self.settle()
        return said == "turn"

    def digest(self):
        return self.browser.script(DIGEST)

    def test_keys_whole_game_against_level_3(self):
        folder = self.watched(fixed_clock=True)
        self.open(folder)
        self.started()
        self.settle()
        # Tab from the page reaches the canvas; nothing else takes the focus.
        self.browser.key("Tab")
        self.assertEqual(self.browser.script("return document.activeElement.id"), "lumovar")
        self.assertEqual(self.key("Tab"), "Blue: MAN, selected.")
        self.assertEqual(self.key("Tab"), "Red: MAN, not selected.")
        # Shift with Tab goes back a group, and Tab on again.
        self.assertEqual(self.key("Tab", shift=True), "Blue: MAN, selected.")
        self.assertEqual(self.key("Tab"), "Red: MAN, not selected.")
        # Player 2's buttons: the human's, then levels 0 to 5; four right is
        # level 3.
        for _ in range(4):
            words = self.key("ArrowRight")
        self.assertEqual(words, "Red: COMPUTER 3, not selected.")
        self.assertEqual(self.key("Enter"), "Red: COMPUTER 3, selected.")
        self.assertEqual(self.key("Tab"), "Top button: ＧＡＭＥ")
        self.keep_shot("page-mark-on-button.png")
        self.mark_lies_over_the_picture()
        start = len(self.heard())
        self.key("Enter")
        self.assertTrue(self.wait_for_turn(start))
        # The kind-and-level buttons are skipped now: Tab goes to the board.
        words = self.key("Tab")
        self.assertRegex(words, CELL_WORDS)
        self.keep_shot("page-mark-on-cell.png")
        self.mark_lies_over_the_picture()

        pictures = [self.digest()]
        placements = []
        while True:
            board = self.key("b")
            choices = [(int(r), int(p.split(",")[0])) for r, p in ROW_PLACES.findall(board) if p]
            self.assertTrue(choices, f"Blue is to place but the board offers no cell: {board}")
            row, position = choices[0]
            here = CELL_WORDS.match(words)
            for _ in range(40):
                at = (int(here.group(1)), int(here.group(2)))
                if at == (row, position):
                    break
                arrow = ("ArrowDown" if at[0] < row else "ArrowUp" if at[0] > row else
                         "ArrowRight" if at[1] < position else "ArrowLeft")
                words = self.key(arrow)
                here = CELL_WORDS.match(words)
                self.assertIsNotNone(here, f"the keys left the board: {words}")
            self.assertEqual(at, (row, position), "the arrows did not reach the cell")
            self.assertIn("Blue may place here", words, "a cell the board offered is not placeable")
            placements.append(cell_of(row, position))
            since = len(self.heard())
            placed = self.key(" ")
            self.assertIn(f"Blue placed on row {row}, cell {position} of", placed)
            turn = self.wait_for_turn(since)
            pictures.append(self.digest())
            if not turn:
                break
            words = self.key("ArrowLeft")  # where the keys are now
            if not CELL_WORDS.match(words):
                self.fail(f"the keys are not on the board: {words}")
        self.note(f"{ENGINE}: {len(placements)} placements by keys: {placements}")

        # The result, as the live regions and the picture tell it.
        said = self.said_lines()
        self.assertEqual(said[0], "END GAME !!")
        state = self.key("s")
        self.note(f"S says: {state}")
        self.settle()
        swatch = self.shot().pixel(*SWATCH)
        winner = {(90, 90, 246): "Blue", (246, 90, 90): "Red"}.get(swatch)
        if winner:
            self.assertEqual(said[1], f"{winner}: WIN !!")
            self.assertTrue(state.startswith(f"Game over: {winner} wins."), state)
        else:
            self.assertEqual(said[1], "DRAWN GAME !!")
            self.assertTrue(state.startswith("Game over: drawn."), state)
        self.write_transcript(placements)

        # The same placements with the mouse, in a browser of its own: the
        # same game's pictures.
        engines.cleanup(self.browser)
        self.browser = None
        self.open(folder)
        self.started()
        self.settle()
        start = len(self.heard())
        self.click(*kind_button(2, 4))
        self.click(*TOP)
        self.assertTrue(self.wait_for_turn(start))
        # Off "ＧＡＭＥ" onto the board, as the keys went: its hover arrow goes.
        self.move(*cell_point(104))
        self.settle()
        self.assertEqual(self.digest(), pictures[0], "the started games' pictures differ")
        for i, cell in enumerate(placements):
            since = len(self.heard())
            self.click(*cell_point(cell))
            self.wait_for_turn(since)
            self.assertEqual(self.digest(), pictures[i + 1],
                             f"the picture after placement {i + 1} (cell {cell}) differs from the keys' game")

    def keep_shot(self, name):
        """The page as a person sees it, focus mark included."""
        self.settle()
        self.browser.save_screenshot(os.path.join(self.work, name))

    def mark_lies_over_the_picture(self):
        """The screen shows the mark where the page says it is; the game's own
        canvas does not hold it."""
        box = self.browser.script("return document.getElementById('focus').dataset.mark")
        self.assertTrue(box, "no focus mark")
        left, top, width, height = (int(v) for v in box.split())
        shown = self.shot()
        own = self.browser.script(OWN_PIXELS)
        outside, ring = 0, 0
        for y in range(HEIGHT):
            for x in range(WIDTH):
                i = 4 * (y * WIDTH + x)
                if shown.pixel(x, y) != tuple(own[i:i + 3]):
                    if left <= x < left + width and top <= y < top + height:
                        ring += shown.pixel(x, y) == YELLOW
                    else:
                        outside += 1
        self.assertEqual(outside, 0, "the screen differs from the game's picture outside the focus mark")
        self.assertGreater(ring, 20, "the focus mark is not on the screen")
        own_yellow = sum(1 for i in range(0, len(own), 4) if tuple(own[i:i + 3]) == YELLOW)
        self.assertEqual(own_yellow, 0, "the focus mark is in the game's picture")

    def write_transcript(self, placements):
        """What the live regions said, up to the eleventh placement by Blue."""
        lines, count = [], 0
        for entry in self.heard():
            text = " | ".join(entry["lines"])
            if entry["region"] == "keys" and "Blue placed on" in text:
                count += 1
                if count > 10:
                    break
            lines.append(f"{entry['region']:5} {text}")
        with open(os.path.join(self.work, "transcript.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        self.note(f"transcript of the first ten placements: {os.path.join(self.work, 'transcript.txt')}")

    def test_keys_mouse_takes_the_pointer_back(self):
        first = self.reference("first")
        self.open(self.watched())
        self.started()
        self.settle()
        self.browser.key("Tab")
        self.assertEqual(self.key("ArrowLeft"), "Row 6, cell 6 of 13: red.")
        self.assertFalse(self.browser.script("return document.getElementById('focus').hidden"))
        # S and B read without moving anything.
        self.assertEqual(self.key("s"),
                         "Setup: Blue is MAN, Red is COMPUTER 0. Blue 3, Red 3, empty 102. No move yet.")
        self.assertTrue(self.key("b").startswith("Row 1: empty. Row 2: 3 empty."))
        self.move(*NEUTRAL)
        _, hidden = poll(lambda: self.browser.script("return document.getElementById('focus').hidden"),
                         bool, 10, 0.1)
        self.assertTrue(hidden, "the mark did not go on a mouse move")
        self.settle()
        self.assertEqual(self.shot().differing(first), 0, "the picture is not the first one again")
        # The keys take the pointer up where the mouse left it: on "ＧＡＭＥ",
        # Down is "Ｅ Ｎ Ｄ", and Escape asks "Ｅ Ｎ Ｄ？" as a right press does.
        self.move(*TOP)
        self.assertEqual(self.key("ArrowDown"), "Bottom button: Ｅ Ｎ Ｄ")
        self.key("Escape")
        _, asked = poll(self.said_lines, lambda lines: lines == ["Ｅ Ｎ Ｄ？"], 10, 0.1)
        self.assertTrue(asked, f"no prompt: {self.said_lines()}")
        self.wait_picture(self.reference("prompt"), [MESSAGES], 10, "the prompt's picture")
        # Up to "Ｙ Ｅ Ｓ", Enter: the game ends.
        self.assertEqual(self.key("ArrowUp"), "Top button: Ｙ Ｅ Ｓ")
        self.browser.key("Enter")
        self.wait(lambda s: s["ended"], 10, "the notice that the game has ended")


if __name__ == "__main__":
    unittest.main(verbosity=2)
