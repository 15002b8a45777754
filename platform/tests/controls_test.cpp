/*
 * Checks the controls' own state through direct calls, with no window or event loop: when an
 * image's canvas appears and asks for repainting, how a timer counts its starts, and what closing
 * a form does to both its handler and its timer. The last test examines the drawn cursor pixel by
 * pixel.
 */
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/cursor_image.h"

namespace lumovar {
namespace {

TEST(Controls, TheImageIsCreatedBlankAtTheControlsSize) {
  ImageControl image;
  EXPECT_FALSE(image.hasCanvas());
  image.SetBounds(0, 0, 762, 512);
  Canvas& canvas = image.canvas();
  EXPECT_EQ(canvas.width(), 762);
  EXPECT_EQ(canvas.height(), 512);
  EXPECT_EQ(canvas.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(761, 511), 0xFFFFFFu);
  EXPECT_EQ(&image.canvas(), &canvas);
  // Creating the blank canvas does not ask for a repaint; the first write to it does.
  EXPECT_FALSE(image.needsRepaint());
  canvas.SetPixel(3, 4, 0);
  EXPECT_TRUE(image.needsRepaint());
  image.Repainted();
  EXPECT_FALSE(image.needsRepaint());
}

TEST(Controls, TheTimerCountsOnlyRealSwitchesOn) {
  Timer timer;
  EXPECT_FALSE(timer.enabled());
  timer.SetEnabled(false);
  // Switching off a timer that is already off leaves the count at 0.
  EXPECT_EQ(timer.starts(), 0u);
  timer.SetEnabled(true);
  timer.SetEnabled(true);
  EXPECT_EQ(timer.starts(), 1u);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  EXPECT_EQ(timer.starts(), 2u);
}

TEST(Controls, CloseRunsTheHandlerOnceAndStopsTheTimer) {
  struct F : Form {
    Timer timer;
    int closes = 0;
    F() {
      // The form has to be given the timer here, or Close could not switch it off.
      SetControls(nullptr, nullptr, &timer);
      OnClose = [this] { ++closes; };
    }
  } form;
  form.timer.SetEnabled(true);
  form.Close();
  form.Close();
  EXPECT_EQ(form.closes, 1);
  EXPECT_TRUE(form.closed());
  EXPECT_FALSE(form.timer.enabled());
}

TEST(Controls, TheArrowWithHourglassIsAnArrowWithSomethingBesideIt) {
  CursorImage c = DrawAppStartCursor();
  // An assertion that stops the test, because the lookups below index the pixels without a bounds
  // check.
  ASSERT_EQ(c.pixels.size(), static_cast<std::size_t>(c.width * c.height));
  auto alpha = [&](int x, int y) { return c.pixels[y * c.width + x] >> 24; };
  // The hot spot is the arrow's tip, which is opaque.
  EXPECT_EQ(c.hotX, 0);
  EXPECT_EQ(c.hotY, 0);
  EXPECT_EQ(alpha(0, 0), 0xFFu);
  // The arrow's shaft down the left edge, and an hourglass right of it and
  // below the head, with sand that is neither black nor white.
  for (int y = 0; y < 17; ++y) EXPECT_EQ(alpha(0, y), 0xFFu) << y;
  int sand = 0, right = 0;
  for (int y = 12; y < c.height; ++y)
    for (int x = 12; x < c.width; ++x) {
      const std::uint32_t p = c.pixels[y * c.width + x];
      if (p >> 24) ++right;
      // The whole value is compared, alpha included, so only fully opaque sand counts.
      if (p == 0xFFE0B030u) ++sand;
    }
  EXPECT_GT(right, 40);
  EXPECT_GT(sand, 10);
  // Transparent around the figures.
  EXPECT_EQ(alpha(31, 0), 0u);
  EXPECT_EQ(alpha(0, 31), 0u);
}

}  // namespace
}  // namespace lumovar
