// Every line of cells that can be walked from every cell in every direction,
// worked out once so that a walk during the search is a read of consecutive
// bytes instead of repeated parity look-ups.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace lumovar {

// One slot per cell and direction: the on-board cells met in walking order,
// ended by 0 (cell 0 is off board, so it never appears in a line). Lines hold
// at most 16 cells; an off-board cell has six empty lines.
constexpr int kLineSlot = 18;

struct LineTable {
  std::uint8_t lines[kSlots][kDirections][kLineSlot] = {};

  const std::uint8_t* Line(Cell cell, int direction) const {
    return lines[cell][direction];
  }
};

// Fills table from the on-board mask and the direction steps.
void BuildLineTable(LineTable& table);

}  // namespace lumovar
