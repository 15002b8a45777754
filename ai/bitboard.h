// Sets of on-board cells as bit boards, for the fast search.
//
// The triangles fall into two lattices: the cells pointing down (even
// numbers) and those pointing up (odd numbers). Each lattice is stored as a
// sheared grid whose rows lie 9 bits apart, placed so that crossing a side of
// a triangle is one fixed shift from one lattice to the other, whatever the
// cell. A step in one of the six directions is then a pair of shifts, and a
// whole set of cells takes it at once. The spacing is wide enough that no
// on-board cell ever lands on an on-board cell that is not its neighbour, so a
// stepped set only needs masking with a set of on-board cells.
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"

namespace lumovar::bits {

__extension__ typedef unsigned __int128 Word;

// Row spacing and origin of both lattices: bits 0..94 hold every cell.
constexpr int kStride = 9;
constexpr int kOrigin = -4;
constexpr int kLatticeBits = 128;

constexpr int LatticeOf(Cell cell) { return cell & 1; }  // 0 down, 1 up

constexpr int LatticeBit(Cell cell) {
  const int row = cell / kColumns;
  const int col = cell % kColumns;
  return row * kStride + (col - row - LatticeOf(cell)) / 2 + kOrigin;
}

// Shift of the down lattice into the up lattice, and of the up lattice into
// the down lattice, for one step in each direction.
constexpr int kDownToUp[kDirections] = {-kStride, -kStride, 0, 0, -1, -1};
constexpr int kUpToDown[kDirections] = {0, +1, +1, +kStride, +kStride, 0};

template <int kShift>
inline Word Shift(Word w) {
  if constexpr (kShift > 0) {
    return w << kShift;
  } else if constexpr (kShift < 0) {
    return w >> -kShift;
  } else {
    return w;
  }
}

inline int Count64(std::uint64_t w) { return __builtin_popcountll(w); }
inline int CountWord(Word w) {
  return Count64(static_cast<std::uint64_t>(w)) +
         Count64(static_cast<std::uint64_t>(w >> 64));
}
inline int LowestBit(Word w) {  // w != 0
  const auto low = static_cast<std::uint64_t>(w);
  return low != 0 ? __builtin_ctzll(low)
                  : 64 + __builtin_ctzll(static_cast<std::uint64_t>(w >> 64));
}

struct CellSet {
  Word down = 0;
  Word up = 0;

  bool Any() const { return (down | up) != 0; }
  bool Has(Cell cell) const {
    const Word w = LatticeOf(cell) ? up : down;
    return ((w >> LatticeBit(cell)) & 1) != 0;
  }
  void Add(Cell cell) {
    (LatticeOf(cell) ? up : down) |= Word{1} << LatticeBit(cell);
  }
  int Count() const { return CountWord(down) + CountWord(up); }

  CellSet& operator|=(const CellSet& o) {
    down |= o.down;
    up |= o.up;
    return *this;
  }
  CellSet& operator&=(const CellSet& o) {
    down &= o.down;
    up &= o.up;
    return *this;
  }
  friend CellSet operator&(const CellSet& a, const CellSet& b) {
    return {a.down & b.down, a.up & b.up};
  }
  friend CellSet operator|(const CellSet& a, const CellSet& b) {
    return {a.down | b.down, a.up | b.up};
  }
  friend CellSet operator^(const CellSet& a, const CellSet& b) {
    return {a.down ^ b.down, a.up ^ b.up};
  }
  friend bool operator==(const CellSet& a, const CellSet& b) {
    return a.down == b.down && a.up == b.up;
  }
  friend bool operator!=(const CellSet& a, const CellSet& b) { return !(a == b); }
};

// a without the cells of b.
inline CellSet Without(const CellSet& a, const CellSet& b) {
  return {a.down & ~b.down, a.up & ~b.up};
}

// Every cell of the set moved one step in direction kDirection; cells that
// would leave the board land outside every on-board set.
template <int kDirection>
inline CellSet Step(const CellSet& s) {
  return {Shift<kUpToDown[kDirection]>(s.up),
          Shift<kDownToUp[kDirection]>(s.down)};
}

// Cell number of each lattice bit (kNoCell where no cell lies).
struct CellTable {
  std::array<std::array<std::int16_t, kLatticeBits>, 2> cellAt{};
  CellSet onBoard;
};
extern const CellTable kCells;

inline CellSet OnBoard() { return kCells.onBoard; }
inline Cell CellAt(int lattice, int bit) { return kCells.cellAt[lattice][bit]; }

inline CellSet Single(Cell cell) {
  CellSet s;
  s.Add(cell);
  return s;
}

// Calls f(cell) for every cell of s, down lattice first, each in increasing
// bit order.
template <class F>
inline void ForEachCell(CellSet s, F&& f) {
  while (s.down != 0) {
    f(CellAt(0, LowestBit(s.down)));
    s.down &= s.down - 1;
  }
  while (s.up != 0) {
    f(CellAt(1, LowestBit(s.up)));
    s.up &= s.up - 1;
  }
}

namespace detail {

template <int kDirection>
inline void AddMoves(const CellSet& own, const CellSet& opp,
                     const CellSet& empty, CellSet& moves) {
  // Walk outwards from the mover's panels across runs of the opponent's; an
  // empty cell right after a run closes a legal placement.
  CellSet run = Step<kDirection>(own) & opp;
  while (run.Any()) {
    const CellSet next = Step<kDirection>(run);
    moves |= next & empty;
    run = next & opp;
  }
}

template <int kDirection>
inline void AddFlips(const CellSet& placed, const CellSet& own,
                     const CellSet& opp, CellSet& flips) {
  CellSet run;
  CellSet next = Step<kDirection>(placed);
  while ((next & opp).Any()) {
    run |= next;
    next = Step<kDirection>(next);
  }
  if ((next & own).Any()) flips |= run;
}

}  // namespace detail

// Empty cells where the owner of own may place against opp.
inline CellSet LegalMoves(const CellSet& own, const CellSet& opp,
                          const CellSet& empty) {
  CellSet moves;
  detail::AddMoves<0>(own, opp, empty, moves);
  detail::AddMoves<1>(own, opp, empty, moves);
  detail::AddMoves<2>(own, opp, empty, moves);
  detail::AddMoves<3>(own, opp, empty, moves);
  detail::AddMoves<4>(own, opp, empty, moves);
  detail::AddMoves<5>(own, opp, empty, moves);
  return moves;
}

// The opponent's panels that a placement at the (single, empty) cell placed
// would turn; empty when the placement is illegal.
inline CellSet Flips(const CellSet& placed, const CellSet& own,
                     const CellSet& opp) {
  CellSet flips;
  detail::AddFlips<0>(placed, own, opp, flips);
  detail::AddFlips<1>(placed, own, opp, flips);
  detail::AddFlips<2>(placed, own, opp, flips);
  detail::AddFlips<3>(placed, own, opp, flips);
  detail::AddFlips<4>(placed, own, opp, flips);
  detail::AddFlips<5>(placed, own, opp, flips);
  return flips;
}

}  // namespace lumovar::bits
