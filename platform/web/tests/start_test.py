#!/usr/bin/env python3
"""The page's start before its program has come, in headless Chromium: the
first picture that the build drew is the program's own, presses made on it
reach the program in order once it is there, and a browser without
WebAssembly's exceptions and SIMD plays the program built without them.

The program is held back by a stand-in lumovar-web.js in a copy of the
page, which loads the real one only once the test lets it.

Environment (start.cmake sets it): as browser_test.py.
One case: python3 start_test.py StartTest.test_first_picture_before_the_program
"""
import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
from browser_test import BOTTOM, PAGE, PageTest, cell_point, OPENING  # noqa: E402
from pagetest import TOP, kind_button  # noqa: E402

# Until the file "release" is there, the program's factory waits.
HOLD = """// The test's stand-in: the program comes once the test lets it.
importScripts('held-lumovar-web.js');
const held = LumovarModule;
self.LumovarModule = (options) => new Promise((resolve, reject) => {
  const wait = () => fetch('release', {cache: 'no-store'})
      .then((r) => (r.ok ? held(options).then(resolve, reject) : setTimeout(wait, 50)),
            () => setTimeout(wait, 50));
  wait();
});
"""

# A browser whose WebAssembly has neither exceptions nor SIMD: the page's
# probe of them fails there.
NO_FEATURES = "WebAssembly.validate = () => false;"


class StartTest(PageTest):
    def held_page(self):
        """A copy of the page whose program waits for release(); served
        without the isolation headers, so on one thread."""
        folder = tempfile.mkdtemp(prefix="held-", dir=self.work)
        self.addCleanup(shutil.rmtree, folder, True)
        page = os.path.join(folder, "page")
        shutil.copytree(PAGE, page)
        os.rename(os.path.join(page, "lumovar-web.js"), os.path.join(page, "held-lumovar-web.js"))
        with open(os.path.join(page, "lumovar-web.js"), "w") as f:
            f.write(HOLD)
        return page, lambda: open(os.path.join(page, "release"), "w").close()

    def early(self, page):
        """Waits for the build's first picture while the program is held."""
        self.wait(page, lambda s: page.script("return document.getElementById('lumovar').dataset.early"),
                  30, "the build's first picture")
        state = page.state()
        self.assertEqual(state["frames"], 0, "the program drew although it was held back")
        self.assertIsNone(state["program"])
        self.assertIsNotNone(state["firstPicture"], "the first picture was not marked")
        return page.shot()

    def test_first_picture_before_the_program(self):
        folder, release = self.held_page()
        page = self.open(folder, isolation=False)
        early = self.early(page)
        self.assertEqual(early.differing(self.reference("first")), 0,
                         "the build's first picture differs from the native window's")
        release()
        self.started(page)
        program = page.settle()
        self.assertEqual(page.state()["program"], "lumovar-web")
        self.assertEqual(program.differing(early), 0, "the program's first picture differs from the build's")

    def test_presses_before_the_program_reach_it_in_order(self):
        # Player 2 the computer at level 4, then at level 1, then "ＧＡＭＥ":
        # in this order, the started game of the native picture; in another,
        # or with one lost, a different one.
        folder, release = self.held_page()
        page = self.open(folder, isolation=False)
        self.early(page)
        page.click(*kind_button(2, 5))
        page.click(*kind_button(2, 2))
        page.move(*BOTTOM)
        page.click(*TOP)
        self.assertEqual(page.state()["frames"], 0)
        release()
        self.started(page)
        started = self.reference("started")
        self.wait_picture(page, started, [(768, 512, 0, 0)], 15, "the started game")

    def test_a_browser_without_exceptions_and_simd_plays(self):
        # Isolated, the page would take the threaded program; here the one
        # built without the features, on one thread.
        page = self.started(self.open(before=NO_FEATURES))
        state = page.state()
        self.assertEqual((state["program"], state["threads"]), ("lumovar-web-compat", "1"))
        self.assertEqual(page.script("return document.body.dataset.compat"), "true")
        self.assertEqual(page.settle().differing(self.reference("first")), 0)
        # Player 2 the computer at level 1, "ＧＡＭＥ", and a placement: the
        # engine answers.
        page.click(*kind_button(2, 2))
        page.click(*TOP)
        self.wait_picture(page, self.reference("started"), [(768, 512, 0, 0)], 15, "the started game")
        page.click(*cell_point(OPENING))
        moves = "return performance.getEntriesByName('lumovar-computer-move').length"
        self.wait(page, lambda s: page.script(moves) > 0, 30, "the computer's answer")
        self.assertEqual(page.script(moves), 1)


if __name__ == "__main__":
    unittest.main()
