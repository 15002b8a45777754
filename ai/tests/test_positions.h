// Positions and helpers shared by the computer player's tests.
#pragma once

#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "ai/random.h"
#include "board/board.h"
#include "board/rules.h"

namespace lumovar::testing {

// Every on-board cell set to fill, then the listed cells to their owners.
inline Board BoardWith(Owner fill,
                       std::initializer_list<std::pair<Cell, Owner>> cells) {
  Board b = kStartPosition;
  for (Cell c = 0; c < kSlots; ++c)
    if (b[c] != kOffBoard) b[c] = fill;
  for (auto [c, o] : cells) b[c] = o;
  return b;
}

inline void SetRange(Board& b, Cell first, Cell last, Owner o) {
  for (Cell c = first; c <= last; ++c) b[c] = o;
}

// Player 1 to move with 8 empty cells, 37 panels against 63.
inline Board EightEmptyEndgame() {
  Board b = BoardWith(2, {});
  for (Cell c : {58, 110, 135, 167, 168, 169, 199, 218}) b[c] = kEmpty;
  for (Cell c : {47, 81, 105, 123, 124, 149, 182}) b[c] = 1;
  SetRange(b, 84, 92, 1);
  SetRange(b, 138, 145, 1);
  SetRange(b, 153, 165, 1);
  return b;
}

inline int CountOf(const Board& b, Owner o) {
  int n = 0;
  for (Owner x : b) n += x == o;
  return n;
}

// A position reached by `plies` random legal placements from the start,
// passing like the game does; stops early when the game ends.
inline Board RandomGamePosition(std::mt19937& gen, int plies) {
  Board b = kStartPosition;
  int turn = 1;
  for (int i = 0; i < plies; ++i) {
    std::vector<Cell> legal;
    for (Cell c = 0; c < kSlots; ++c)
      if (b[c] == kEmpty && (LegalMaskAt(c, b) & turn)) legal.push_back(c);
    if (legal.empty()) {
      turn = 3 - turn;
      for (Cell c = 0; c < kSlots; ++c)
        if (b[c] == kEmpty && (LegalMaskAt(c, b) & turn)) legal.push_back(c);
      if (legal.empty()) break;
    }
    PlaceAndFlip(legal[gen() % legal.size()], turn, b);
    turn = 3 - turn;
  }
  return b;
}

// Every on-board cell independently empty, 1 or 2 (empty with the given
// weight out of 100): positions no game reaches, with long runs.
inline Board ScatteredPosition(std::mt19937& gen, int emptyPercent) {
  Board b = kStartPosition;
  for (Cell c = 0; c < kSlots; ++c) {
    if (b[c] == kOffBoard) continue;
    const int r = static_cast<int>(gen() % 100);
    b[c] = r < emptyPercent ? kEmpty : (r % 2 == 0 ? 1 : 2);
  }
  return b;
}

}  // namespace lumovar::testing
