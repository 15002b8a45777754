/*
 * Paints the keyboard focus mark into plain pixel buffers and checks which pixels changed. Each
 * buffer starts in one uniform colour, so a pixel of another colour must come from the mark.
 * DrawFocusMark makes the mark for a target and PaintFocusMark puts it into the buffer; the result
 * is held against the hit test for cells and against the button boxes for buttons.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/focus_mark.h"
#include "screen/hit_test.h"
#include "screen/palette.h"

namespace lumovar {
namespace {

constexpr int kWidth = 768, kHeight = 512;
constexpr std::uint32_t kYellowRing = 0xFFFF00u;

int Count(const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
  int n = 0;
  for (const std::uint32_t p : pixels) n += p == colour;
  return n;
}

TEST(FocusMark, ACellsRingLiesInsideItsTriangleAndShowsOnEveryCellColour) {
  // An upward and a downward cell, and the tips.
  for (const Cell cell : {104, 105, 9, 58, 218}) {
    for (const Color under : {kCellGreen, kBlue, kRed, kBackgroundGreen}) {
      std::vector<std::uint32_t> picture(kWidth * kHeight, under);
      PaintFocusMark(DrawFocusMark({KeyGroup::kBoard, cell}), picture.data(), kWidth, kHeight);
      int ring = 0, edge = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const std::uint32_t p = picture[y * kWidth + x];
          // Mark pixels are found by difference, so a background equal to a mark colour would hide
          // them here.
          if (p == under) continue;
          // The hit test decides what lies inside the triangle: one pixel over a neighbouring cell
          // stops the test.
          ASSERT_EQ(CellAtPoint(x, y), cell) << "cell " << cell << ": mark at " << x << "," << y;
          ring += p == kYellowRing;
          edge += p == kBlack;
        }
      }
      EXPECT_GT(ring, 100) << cell;
      EXPECT_GT(edge, 50) << cell;
      // Holds only if each changed pixel is yellow or black; a blended third colour would leave
      // the sum short.
      EXPECT_EQ(ring + edge, kWidth * kHeight - Count(picture, under));
    }
    // The middle of the cell stays as it was: the panel shows through.
    std::vector<std::uint32_t> picture(kWidth * kHeight, kBlue);
    PaintFocusMark(DrawFocusMark({KeyGroup::kBoard, cell}), picture.data(), kWidth, kHeight);
    const KeyPoint c = TargetCentre({KeyGroup::kBoard, cell});
    EXPECT_EQ(picture[c.y * kWidth + c.x], kBlue) << cell;
  }
}

TEST(FocusMark, AButtonsRingSurroundsItsBoxAndLeavesTheBoxAlone) {
  // The first and last box of each group: 0 and 1, 2 and 8, 9 and 15.
  for (const int box : {0, 1, 2, 8, 9, 15}) {
    std::vector<std::uint32_t> picture(kWidth * kHeight, kFieldGreen);
    PaintFocusMark(DrawFocusMark({box < 2 ? KeyGroup::kCommands : box < 9 ? KeyGroup::kPlayer1 : KeyGroup::kPlayer2,
                                  box}),
                   picture.data(), kWidth, kHeight);
    const ButtonBox& b = ButtonBoxes()[box];
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) ASSERT_EQ(picture[y * kWidth + x], kFieldGreen) << box;
    // Four pixels deep all round: black, yellow, yellow, black outwards.
    const int midY = (b.top + b.bottom) / 2, midX = (b.left + b.right) / 2;
    const std::uint32_t out[4] = {kBlack, kYellowRing, kYellowRing, kBlack};
    for (int d = 1; d <= 4; ++d) {
      EXPECT_EQ(picture[midY * kWidth + b.left - d], out[d - 1]) << box << " left " << d;
      // A box's right and bottom are exclusive: with right at 100, d = 1 reads column 100, the
      // first one outside.
      EXPECT_EQ(picture[midY * kWidth + b.right - 1 + d], out[d - 1]) << box << " right " << d;
      EXPECT_EQ(picture[(b.top - d) * kWidth + midX], out[d - 1]) << box << " top " << d;
      EXPECT_EQ(picture[(b.bottom - 1 + d) * kWidth + midX], out[d - 1]) << box << " bottom " << d;
    }
    EXPECT_EQ(picture[midY * kWidth + b.left - 5], kFieldGreen);
  }
}

}  // namespace
}  // namespace lumovar
