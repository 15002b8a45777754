// What lies under the pointer: a board cell, found by exact arithmetic on the
// triangle grid, or one of the 16 button boxes of the panel half.
#pragma once

#include <array>

#include "board/board.h"

namespace lumovar {

// The slot whose triangle holds (x, y), or -1 on a line between triangles or
// outside the 12 rows and 19 columns. The slot may be off the board.
Cell CellAtPoint(int x, int y);

// Half-open: left <= x < right, top <= y < bottom.
struct ButtonBox {
  int left, top, right, bottom;
};

constexpr int kButtonBoxCount = 16;

// Box 0 and 1: the top and bottom command buttons; box 2 + 7 (p - 1) + k:
// player p's kind-and-level button for kind k.
const std::array<ButtonBox, kButtonBoxCount>& ButtonBoxes();

// The hover code for a pointer at (x, y): -1 nothing, 0..2 the Owner of the
// board cell there, 10 + i button box i (kind-and-level boxes only in the
// setup state, 4).
int HoverCodeAt(int x, int y, const Board& board, int state);

// The hover marks to paint when the hover code changes from prevHover to
// hover, in order: the new mark first, then the old one erased.
struct HoverMarkStep {
  int box;
  int on;
};
struct HoverMarkPlan {
  int count = 0;
  HoverMarkStep steps[2] = {};
};
HoverMarkPlan PlanHoverMarks(int hover, int prevHover);

}  // namespace lumovar
