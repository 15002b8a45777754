#include "board/board.h"

namespace lumovar {
namespace {

struct RowSpan {
  int first;
  int last;
};

// On-board columns of each row, inclusive.
constexpr RowSpan kRowSpans[kRows] = {{9, 9},  {8, 10}, {7, 11}, {1, 17},
                                      {2, 16}, {3, 15}, {3, 15}, {2, 16},
                                      {1, 17}, {7, 11}, {8, 10}, {9, 9}};

constexpr Board MakeStartPosition() {
  Board b{};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      bool on = col >= kRowSpans[row].first && col <= kRowSpans[row].last;
      b[row * kColumns + col] = on ? kEmpty : kOffBoard;
    }
  }
  b[103] = 2;
  b[105] = 2;
  b[123] = 2;
  b[104] = 1;
  b[122] = 1;
  b[124] = 1;
  return b;
}

}  // namespace

const Board kStartPosition = MakeStartPosition();

const int kDirectionStep[kDirections][2] = {
    // {from an even cell, from an odd cell}
    {-19, -1},  // 0: up and to the left
    {-19, +1},  // 1: up and to the right
    {+1, +1},   // 2: right along the row
    {+1, +19},  // 3: down and to the right
    {-1, +19},  // 4: down and to the left
    {-1, -1},   // 5: left along the row
};

}  // namespace lumovar
