#include "ai/bitboard.h"

namespace lumovar::bits {
namespace {

CellTable MakeCellTable() {
  CellTable t;
  for (auto& lattice : t.cellAt) lattice.fill(static_cast<std::int16_t>(kNoCell));
  for (Cell c = 0; c < kSlots; ++c) {
    if (!IsOnBoard(c)) continue;
    t.cellAt[LatticeOf(c)][LatticeBit(c)] = static_cast<std::int16_t>(c);
    t.onBoard.Add(c);
  }
  return t;
}

}  // namespace

// The board's own tables are constants, so this may read them while the
// program starts.
const CellTable kCells = MakeCellTable();

}  // namespace lumovar::bits
