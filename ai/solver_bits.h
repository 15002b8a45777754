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

// Calls f(lattice, bit) for every cell of s, as the tables below are
// indexed.
template <class F>
inline void ForEachBit(const CellSet& s, F&& f) {
  for (int l = 0; l < 2; ++l) {
    for (int half = 0; half < 2; ++half) {
      std::uint64_t w = half == 0 ? bits::Low(s.part[l]) : bits::High(s.part[l]);
      for (; w != 0; w &= w - 1) f(l, 64 * half + __builtin_ctzll(w));
    }
  }
}

// The cells that a placement at any of the empty cells could turn.
inline CellSet Exposed(const LineReach& reach, const CellSet& empty) {
  CellSet exposed{};
  ForEachBit(empty, [&](int l, int bit) { exposed |= reach.byBit[l][bit]; });
  return exposed;
}

// By lattice and bit of a cell, and by direction: the cells from which
// that cell lies ahead in that direction (its ray the other way).
struct AheadTable {
  CellSet byBit[2][bits::kLatticeBits][kDirections];
};
const AheadTable& Ahead();

// Grows safe, panels of one side known never to turn (the settled ones),
// to a fixed point: a panel is safe along a line when, on each side where
// an empty cell lies ahead, the next cell the other way is off the board
// or a safe panel. A placement on that side could only turn the panel
// together with that next cell, or with the opponent's panel there, and
// neither can happen. (Direction d + 3 is the opposite of d.)
inline CellSet Safe(const CellSet& panels, const CellSet& empty, CellSet safe) {
  static const AheadTable& ahead = Ahead();
  // toward[d]: the cells with an empty cell ahead in direction d.
  CellSet toward[kDirections] = {};
  ForEachBit(empty, [&](int l, int bit) {
    for (int d = 0; d < kDirections; ++d) toward[d] |= ahead.byBit[l][bit][d];
  });
  for (;;) {
    // A cell of toward[d] whose neighbour the other way is open.
    const CellSet open = bits::Without(bits::OnBoard(), safe);
    const CellSet unsafe =
        (toward[0] & bits::Step<0>(open)) | (toward[1] & bits::Step<1>(open)) |
        (toward[2] & bits::Step<2>(open)) | (toward[3] & bits::Step<3>(open)) |
        (toward[4] & bits::Step<4>(open)) | (toward[5] & bits::Step<5>(open));
    const CellSet grown = bits::Without(panels, unsafe);
    if (grown == safe) return safe;
    safe = grown;
  }
}

// The panels among panels that no placement from now on can turn: those
// that no empty cell reaches with a cell beyond them to close the run.
// Cells only ever fill up, so no placement can reach them later either.
inline CellSet Settled(const CellSet& panels, const CellSet& empty) {
  return bits::Without(panels, Exposed(Reach(), empty));
}

}  // namespace lumovar::solver
