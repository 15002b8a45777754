// Cell sets that only the exact solver uses.
#pragma once

#include "ai/bitboard.h"
#include "board/board.h"

namespace lumovar::solver {

using bits::CellSet;
using bits::Word;

// By lattice and bit of a cell: every cell of its six rays but each ray's
// last, which is every panel that a placement there could ever turn (a
// run turns only when a panel beyond it closes it).
struct LineReach {
  CellSet byBit[2][bits::kLatticeBits];
};
const LineReach& Reach();

// The cells that a placement at any of the empty cells could turn.
inline CellSet Exposed(const LineReach& reach, const CellSet& empty) {
  CellSet exposed{};
  for (int l = 0; l < 2; ++l) {
    for (int half = 0; half < 2; ++half) {
      std::uint64_t w = half == 0 ? bits::Low(empty.part[l]) : bits::High(empty.part[l]);
      for (; w != 0; w &= w - 1) exposed |= reach.byBit[l][64 * half + __builtin_ctzll(w)];
    }
  }
  return exposed;
}

// The panels among panels that no placement from now on can turn: those
// that no empty cell reaches with a cell beyond them to close the run.
// Cells only ever fill up, so no placement can reach them later either.
inline CellSet Settled(const CellSet& panels, const CellSet& empty) {
  return bits::Without(panels, Exposed(Reach(), empty));
}

}  // namespace lumovar::solver
