#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "screen/hit_test.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/tests/probe.h"

namespace lumovar {
namespace {

constexpr Color kBlank = 0xFFFFFF;

TEST(CellAtPoint, ListedPoints) {
  struct Case {
    int x, y;
    Cell cell;
  };
  const Case cases[] = {
      {256, 48, 9},   {239, 48, -1},  {273, 48, -1},  {240, 48, 9},   {272, 48, 9},
      {238, 48, 8},   {274, 48, 10},  {256, 22, -1},  {256, 61, -1},  {256, 23, 9},
      {256, 60, 9},   {256, 21, -1},  {256, 10, -1},  {256, 489, 218}, {256, 490, -1},
      {489, 300, 151}, {500, 300, -1}, {0, 200, 76},
      // Downward cell 58 (row 3, column 1): its two slanted edges and inside.
      {48, 177, 58},  {47, 177, -1},  {49, 177, -1},  {48, 140, 58},  {22, 140, 57},
      // Far outside, negative positions included (a captured pointer).
      {-30, 200, -1}, {-100, 100, -1}, {-5, 300, 133}, {256, -4, -1}, {5000, 300, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CellAtPoint(c.x, c.y), c.cell) << c.x << "," << c.y;
}


TEST(CellAtPoint, AgreesWithTheDrawnTriangles) {
  // Each slot's own pixels (fill and outline), drawn alone, kept as a mask
  // over the triangle's bounding box.
  constexpr int kBoxW = 53, kBoxH = 40;
  struct Cover {
    int left, top;
    std::vector<std::uint8_t> bits;
    bool Has(int x, int y) const {
      return x >= left && x < left + kBoxW && y >= top && y < top + kBoxH &&
             bits[(y - top) * kBoxW + (x - left)];
    }
  };
  Canvas alone;
  Screen single(alone, TestFont());
  std::vector<Cover> covers(kSlots);
  for (Cell c = 0; c < kSlots; ++c) {
    Cover& cover = covers[c];
    cover.left = 26 * (c % 19) + 22 - 26;
    cover.top = 39 * (c / 19) + 22;
    alone.FillRect(cover.left - 1, cover.top - 1, cover.left + kBoxW + 1, cover.top + kBoxH + 1,
                   kBlank);
    single.DrawCell(c, 1);
    cover.bits.assign(kBoxW * kBoxH, 0);
    for (int y = 0; y < kBoxH; ++y)
      for (int x = 0; x < kBoxW; ++x)
        cover.bits[y * kBoxW + x] = alone.Pixel(cover.left + x, cover.top + y) != kBlank;
  }
  // All 228 triangles on one image.
  Canvas board;
  Screen all(board, TestFont());
  for (Cell c = 0; c < kSlots; ++c) all.DrawCell(c, c % 3);

  int mapped = 0, lines = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      const Cell c = CellAtPoint(x, y);
      const Color px = board.Pixel(x, y);
      if (c != kNoCell) {
        ASSERT_GE(c, 0);
        ASSERT_LT(c, kSlots);
        ++mapped;
        if (x < 22) {
          // Left of u = 0 truncation gives column 0 whether the point lies in
          // its triangle, on its edge or beside it: an off-board slot, so the
          // pointer finds nothing there.
          ASSERT_EQ(c % 19, 0) << x << "," << y;
          ASSERT_FALSE(IsOnBoard(c));
          continue;
        }
        ASSERT_TRUE(covers[c].Has(x, y)) << x << "," << y << " maps to " << c
                                            << " outside its triangle";
        ASSERT_NE(px, kBlack) << x << "," << y << " is on an outline but maps to " << c;
      } else if (px != kBlank) {
        // On the mesh, a -1 is exactly an outline pixel, and vice versa.
        ASSERT_EQ(px, kBlack) << x << "," << y << " maps to -1 inside a triangle";
        ++lines;
      }
    }
  EXPECT_GT(mapped, 100000);
  EXPECT_GT(lines, 10000);
}

// The same edges whichever neighbour draws last: the mesh is identical when
// the slots are drawn in the opposite order.
TEST(CellAtPoint, MeshIsTheSameInEitherDrawingOrder) {
  Canvas up, down;
  Screen a(up, TestFont()), b(down, TestFont());
  for (Cell c = 0; c < kSlots; ++c) a.DrawCell(c, c % 3);
  for (Cell c = kSlots - 1; c >= 0; --c) b.DrawCell(c, c % 3);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 762; ++x) ASSERT_EQ(up.Pixel(x, y), down.Pixel(x, y)) << x << "," << y;
}

TEST(ButtonBoxes, BuiltFromThreeBaseRectangles) {
  const auto& boxes = ButtonBoxes();
  struct Case {
    int box;
    ButtonBox rect;
  };
  const Case cases[] = {{0, {536, 400, 728, 424}},  {1, {536, 440, 728, 464}},
                        {2, {553, 317, 577, 330}},  {3, {578, 317, 602, 330}},
                        {8, {703, 317, 727, 330}},  {9, {553, 345, 577, 358}},
                        {12, {628, 345, 652, 358}}, {15, {703, 345, 727, 358}}};
  for (const Case& c : cases) {
    EXPECT_EQ(boxes[c.box].left, c.rect.left) << c.box;
    EXPECT_EQ(boxes[c.box].top, c.rect.top) << c.box;
    EXPECT_EQ(boxes[c.box].right, c.rect.right) << c.box;
    EXPECT_EQ(boxes[c.box].bottom, c.rect.bottom) << c.box;
  }
  // Each kind-and-level box is exactly the button DrawLevelButton paints.
  for (int p = 1; p <= 2; ++p)
    for (int k = 0; k <= 6; ++k) {
      Canvas canvas;
      Screen screen(canvas, TestFont());
      screen.DrawLevelButton(p, k, false);
      const Ink ink = FindInk(canvas, LayoutRect{0, 0, 762, 512}, p == 1 ? kBlue : kRed);
      const ButtonBox& b = boxes[2 + 7 * (p - 1) + k];
      EXPECT_EQ(ink.left, b.left);
      EXPECT_EQ(ink.top, b.top);
      EXPECT_EQ(ink.right, b.right);
      EXPECT_EQ(ink.bottom, b.bottom);
    }
}

TEST(HoverCodeAt, CellsAndBoxes) {
  const Board& board = kStartPosition;
  struct Case {
    int x, y, state, hover;
  };
  const Case cases[] = {
      {256, 48, 0, 0},     {238, 48, 0, -1},   {274, 48, 0, -1},   {239, 48, 4, -1},
      {0, 200, 4, -1},     {256, 22, 0, -1},
      // Panels of the starting position: cell 104 (player 1), 103 (player 2).
      {256, 240, 0, 1},    {230, 225, 0, 2},
      {536, 400, 0, 10},   {727, 423, 0, 10},  {536, 400, 4, 10},  {535, 400, 0, -1},
      {728, 400, 0, -1},   {536, 440, 101, 11}, {727, 463, 4, 11}, {536, 464, 4, -1},
      {553, 345, 4, 19},   {553, 345, 0, -1},  {553, 345, 101, -1}, {553, 317, 4, 12},
      {726, 357, 4, 25},   {577, 317, 4, -1},  {553, 330, 4, -1},  {600, 200, 4, -1},
      {512, 300, 4, -1},   {761, 511, 4, -1},  {-40, 300, 4, -1},  {900, 400, 4, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HoverCodeAt(c.x, c.y, board, c.state), c.hover)
        << c.x << "," << c.y << " state " << c.state;
  EXPECT_EQ(CellAtPoint(256, 240), 104);
  EXPECT_EQ(CellAtPoint(230, 225), 103);
}

TEST(HoverMarks, NewMarkFirstThenTheOldOneErased) {
  struct Case {
    int hover, prev;
    std::vector<HoverMarkStep> steps;
  };
  const Case cases[] = {
      {11, 10, {{1, 1}, {0, 0}}}, {10, -1, {{0, 1}}}, {-1, 12, {{2, 0}}},
      {19, 2, {{9, 1}}},          {0, 1, {}},         {10, 10, {}},
      {-1, -1, {}},               {25, 11, {{15, 1}, {1, 0}}},
  };
  for (const Case& c : cases) {
    const HoverMarkPlan plan = PlanHoverMarks(c.hover, c.prev);
    ASSERT_EQ(plan.count, static_cast<int>(c.steps.size())) << c.hover << " after " << c.prev;
    for (int i = 0; i < plan.count; ++i) {
      EXPECT_EQ(plan.steps[i].box, c.steps[i].box);
      EXPECT_EQ(plan.steps[i].on, c.steps[i].on);
    }
  }

  // Top command box, then straight into the bottom one: the bottom arrow
  // stays, the top one is gone.
  Canvas canvas;
  Screen screen(canvas, TestFont());
  screen.DrawBackdrop();
  int prev = -1;
  for (auto [x, y] : {std::pair{600, 410}, std::pair{600, 412}, std::pair{600, 450}}) {
    const int hover = HoverCodeAt(x, y, kStartPosition, 0);
    const HoverMarkPlan plan = PlanHoverMarks(hover, prev);
    for (int i = 0; i < plan.count; ++i) screen.DrawHoverMark(plan.steps[i].box, plan.steps[i].on);
    prev = hover;
  }
  EXPECT_EQ(prev, 11);
  EXPECT_EQ(CountColor(canvas, LayoutRect{528, 400, 540, 424}, kMagenta), 0);
  EXPECT_EQ(CountColor(canvas, LayoutRect{528, 440, 540, 464}, kMagenta), 156);
}

}  // namespace
}  // namespace lumovar
