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

// By direction d: the cells from which 1, 3 and 7 steps back against d
// stay on the board, which Toward's strides of two, four and eight steps
// along d may reach from a cell it has reached (itself on the board).
struct StrideTable {
  CellSet through[kDirections][3];
};
const StrideTable& Strides();

// The cells with an empty cell ahead in direction kAhead, along cells on
// the board (and empty cells themselves, which hold no panel): the empty
// cells spread the other way one step, then in strides of two, four and
// eight steps within each lattice, then one step more: 16 cells, as far
// as the longest ray reaches.
template <int kAhead>
inline CellSet Toward(const StrideTable& strides, const CellSet& empty) {
  static_assert(kLongestLine <= 16, "the spreading reaches 16 cells");
  constexpr int kBack = (kAhead + 3) % kDirections;
  constexpr int kPair = bits::kTwoSteps[kBack];
  using bits::detail::Pair;
  using bits::detail::ShiftPair;
  const CellSet* through = strides.through[kBack];
  const CellSet first = empty | (bits::OnBoard() & bits::Step<kBack>(empty));
  const auto pack = [](const CellSet& s) {
    return bits::detail::PackLattices(s.part[bits::kDown], s.part[bits::kUp]);
  };
  Pair reach = pack(first);
  reach = reach | (pack(through[0]) & ShiftPair<kPair>(reach));
  reach = reach | (pack(through[1]) & ShiftPair<2 * kPair>(reach));
  reach = reach | (pack(through[2]) & ShiftPair<4 * kPair>(reach));
  CellSet out;
  out.part[bits::kDown] = bits::detail::LaneWord(reach, 0);
  out.part[bits::kUp] = bits::detail::LaneWord(reach, 1);
  // One step more for the sixteenth cell of the longest rays.
  return out | (bits::OnBoard() & bits::Step<kBack>(out));
}

// Grows safe, panels of one side known never to turn (the settled ones),
// to a fixed point: a panel is safe along a line when, on each side where
// an empty cell lies ahead, the next cell the other way is off the board
// or a safe panel. A placement on that side could only turn the panel
// together with that next cell, or with the opponent's panel there, and
// neither can happen. (Direction d + 3 is the opposite of d.)
inline CellSet Safe(const CellSet& panels, const CellSet& empty, CellSet safe) {
  static const StrideTable& strides = Strides();
  // toward[d]: the cells with an empty cell ahead in direction d.
  const CellSet toward[kDirections] = {
      Toward<0>(strides, empty), Toward<1>(strides, empty), Toward<2>(strides, empty),
      Toward<3>(strides, empty), Toward<4>(strides, empty), Toward<5>(strides, empty)};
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
