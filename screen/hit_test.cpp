#include "screen/hit_test.h"

namespace lumovar {

namespace {
// The game state in which the kind-and-level buttons answer the pointer.
constexpr int kSetupState = 4;
}  // namespace

Cell CellAtPoint(int x, int y) {
  // Divisions truncate towards zero; '%' keeps the dividend's sign.
  if (y < 22 || y >= 490) return kNoCell;
  const int u = x - 22;
  const int v = y - 22;
  const int row = v / 39;
  int c = v % 39;
  if (c == 0) return kNoCell;  // a horizontal line between rows
  // c becomes the distance from the apex of the triangles centred at
  // u = 26 + 52n in this row.
  if (row % 2 == 1) c = 39 - c;
  const int d = (2 * c + 1) / 3;  // their half-width at this height, rounded
  const int pair = u / 52;
  const int e = u % 52;
  if (e == 26 - d || e == 26 + d) return kNoCell;  // a slanted edge
  int col = 2 * pair;
  if (e > 26 - d) ++col;
  if (e > 26 + d) ++col;
  if (col < 0 || col > 18) return kNoCell;
  return row * kColumns + col;
}

const std::array<ButtonBox, kButtonBoxCount>& ButtonBoxes() {
  static const std::array<ButtonBox, kButtonBoxCount> boxes = [] {
    // Base rectangles as left, top, width, height.
    struct Base {
      int left, top, width, height;
    };
    const Base top{536, 400, 192, 24}, bottom{536, 440, 192, 24}, level{553, 317, 24, 13};
    std::array<ButtonBox, kButtonBoxCount> b{};
    b[0] = {top.left, top.top, top.left + top.width, top.top + top.height};
    b[1] = {bottom.left, bottom.top, bottom.left + bottom.width, bottom.top + bottom.height};
    for (int i = 2; i < kButtonBoxCount; ++i) {
      const int left = level.left + 25 * ((i - 2) % 7);
      const int t = level.top + 28 * ((i - 2) / 7);
      b[i] = {left, t, left + level.width, t + level.height};
    }
    return b;
  }();
  return boxes;
}

int HoverCodeAt(int x, int y, const Board& board, int state) {
  int hover = -1;
  if (x < 512) {
    const Cell cell = CellAtPoint(x, y);
    if (cell != kNoCell && board[cell] >= 0) hover = board[cell];
  } else {
    const auto& boxes = ButtonBoxes();
    for (int i = 0; i < kButtonBoxCount; ++i) {
      const ButtonBox& b = boxes[i];
      if (b.left <= x && x < b.right && b.top <= y && y < b.bottom) {
        hover = 10 + i;
        break;
      }
    }
  }
  if (state != kSetupState && hover >= 12) hover = -1;
  return hover;
}

HoverMarkPlan PlanHoverMarks(int hover, int prevHover) {
  HoverMarkPlan plan;
  if (hover == prevHover) return plan;
  if (hover >= 10) plan.steps[plan.count++] = HoverMarkStep{hover - 10, 1};
  if (prevHover >= 10) plan.steps[plan.count++] = HoverMarkStep{prevHover - 10, 0};
  return plan;
}

}  // namespace lumovar
