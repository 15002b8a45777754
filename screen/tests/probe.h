// Helpers for pixel probes: where the pixels of one colour fall.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "screen/canvas.h"
#include "screen/font.h"
#include "screen/layout.h"

namespace lumovar {

// The bounding box of the pixels of one colour inside a region; count 0 when
// there are none.
struct Ink {
  int count = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // half-open
};

inline Ink FindInk(const Canvas& canvas, LayoutRect region, Color color) {
  Ink ink;
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) {
      if (canvas.Pixel(x, y) != color) continue;
      if (ink.count++ == 0) {
        ink = Ink{1, x, y, x + 1, y + 1};
      } else {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
    }
  return ink;
}

inline int CountColor(const Canvas& canvas, LayoutRect region, Color color) {
  return FindInk(canvas, region, color).count;
}

// True when every pixel of the region has the colour.
inline bool AllOf(const Canvas& canvas, LayoutRect region, Color color) {
  return CountColor(canvas, region, color) ==
         (region.right - region.left) * (region.bottom - region.top);
}

// Text drawn over its shadow: inside the region, the text pixels shifted by
// (dx, dy) are all text or shadow, and every shadow pixel shifted back is a
// text pixel. Holds exactly when the shadow is the text moved by (dx, dy).
inline void ExpectShadowOffset(const Canvas& canvas, LayoutRect region, Color text, Color shadow,
                               int dx, int dy) {
  int textPixels = 0, shadowPixels = 0;
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) {
      const Color c = canvas.Pixel(x, y);
      if (c == text) {
        ++textPixels;
        const Color moved = canvas.Pixel(x + dx, y + dy);
        ASSERT_TRUE(moved == text || moved == shadow) << "text pixel " << x << "," << y;
      } else if (c == shadow) {
        ++shadowPixels;
        ASSERT_EQ(canvas.Pixel(x - dx, y - dy), text) << "shadow pixel " << x << "," << y;
      }
    }
  EXPECT_GT(textPixels, 0);
  EXPECT_GT(shadowPixels, 0);
}

// One font for the whole test program.
inline CellFont& TestFont() {
  static std::unique_ptr<CellFont> font = CellFont::Load();
  return *font;
}

}  // namespace lumovar
