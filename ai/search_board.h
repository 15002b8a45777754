// The computer player's own copy of the position: the search board with its
// two panel counts kept up to date incrementally, the root list, and the
// placement and mobility operations that walk the line table.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

#include "ai/line_table.h"
#include "board/board.h"

namespace lumovar {

// Cells turned by one placement, ended by 0. A placement writes no further
// than position 53: at most 38 committed entries (36 panels, two of them
// listed twice) plus an abandoned run of up to 15.
constexpr int kFlipBufferSize = 54;
using FlipBuffer = std::array<std::int16_t, kFlipBufferSize>;

// rootScores entry of a placement the search has not scored.
constexpr std::int32_t kNotScored = INT32_MAX;

struct SearchState {
  LineTable lineTable;
  Board searchBoard{};
  std::int16_t firstCount = 0;
  std::int16_t secondCount = 0;
  // The empty cells at load time, reordered by the root search together with
  // their scores; every search node walks all rootCount of them.
  std::array<Cell, kOnBoardCells> rootMoves{};
  std::array<std::int32_t, kOnBoardCells> rootScores{};
  int rootCount = 0;
  // Evaluation phase, set before each search.
  int mobilityWeight = 5;
  int discWeight = -10;

  void BuildLineTable() { lumovar::BuildLineTable(lineTable); }

  // Copies board, counts its panels, lists its empty cells in increasing
  // order as unscored root moves; returns their number.
  int LoadSearchBoard(const Board& board);

  // Plays player 1 (player 2) at the empty cell if that turns anything;
  // returns the number of distinct panels turned, 0 (and nothing changed)
  // when the placement is illegal. buffer receives the turned cells, ended
  // by 0. Taking the placement back is the caller's: restore both counts,
  // set every cell in buffer to the opponent and the placed cell to empty.
  int PlaceForFirst(Cell cell, FlipBuffer& buffer);
  int PlaceForSecond(Cell cell, FlipBuffer& buffer);

  // Legal mask (1: player 1 may place, 2: player 2 may) of an empty cell.
  int CellMobility(Cell cell) const;

 private:
  template <int kMover>
  int Place(Cell cell, FlipBuffer& buffer);
};

// Stable insertion sorts of the first n root entries by score, best first
// for player 1 (descending) or for player 2 (ascending); each move travels
// with its score and equal scores keep their order.
void SortDescending(SearchState& s, int n);
void SortAscending(SearchState& s, int n);

// After the first pass: sorts ascending and drops the trailing unscored
// (illegal) entries; returns the new n, 0 when nothing was scored.
int DropUnscored(SearchState& s, int n);

}  // namespace lumovar
