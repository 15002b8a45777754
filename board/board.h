// The star-shaped board: 108 triangular cells inside a 12 x 19 grid whose
// off-board frame stops every walk before it can leave the grid.
#pragma once

#include <array>
#include <cstdint>

namespace lumovar {

using Cell = int;   // row * 19 + column, 0..227; kNoCell for none
using Owner = int;  // kOffBoard, kEmpty, 1 or 2

constexpr int kRows = 12;
constexpr int kColumns = 19;
constexpr int kSlots = kRows * kColumns;
constexpr int kOnBoardCells = 108;
constexpr int kDirections = 6;
constexpr int kLongestLine = 16;

constexpr Cell kNoCell = -1;
constexpr Owner kOffBoard = -1;
constexpr Owner kEmpty = 0;

using Board = std::array<std::int32_t, kSlots>;

// The starting position; its -1 entries double as the on-board mask.
extern const Board kStartPosition;

// Step to add when leaving a cell, by direction and by the parity of the cell
// left (odd cells point up, even cells point down).
extern const int kDirectionStep[kDirections][2];

constexpr std::array<Cell, 6> kTipCells{9, 58, 74, 153, 169, 218};
constexpr std::array<Cell, 6> kTipNeighbours{28, 59, 73, 154, 168, 199};

inline Cell StepFrom(Cell cell, int direction) {
  return cell + kDirectionStep[direction][cell & 1];
}

inline bool IsOnBoard(Cell cell) {
  return cell >= 0 && cell < kSlots && kStartPosition[cell] != kOffBoard;
}

inline int Opponent(int player) { return 3 - player; }

}  // namespace lumovar
