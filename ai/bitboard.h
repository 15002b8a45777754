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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "board/board.h"

namespace lumovar::bits {

__extension__ typedef unsigned __int128 Word;

constexpr int kDown = 0;  // even cells
constexpr int kUp = 1;    // odd cells

// Row spacing and origin of both lattices: bits 0..94 hold every cell.
constexpr int kStride = 9;
constexpr int kOrigin = -4;
constexpr int kLatticeBits = 128;

constexpr int LatticeOf(Cell cell) { return cell & 1; }

constexpr int LatticeBit(Cell cell) {
  const int row = cell / kColumns;
  const int col = cell % kColumns;
  return row * kStride + (col - row - LatticeOf(cell)) / 2 + kOrigin;
}

// LatticeBit of every slot, read from a table: the
// division by the row length costs more than the load.
struct BitTable {
  std::int8_t bit[kSlots];
};
constexpr BitTable MakeBitTable() {
  BitTable t{};
  for (Cell c = 0; c < kSlots; ++c)
    t.bit[c] = static_cast<std::int8_t>(LatticeBit(c));
  return t;
}
inline constexpr BitTable kBitOf = MakeBitTable();
inline int BitOf(Cell cell) { return kBitOf.bit[cell]; }

// Shift of the down lattice into the up lattice, and of the up lattice into
// the down lattice, for one step in each direction. Two steps are the same
// shift, their sum, from either lattice.
constexpr int kDownToUp[kDirections] = {-kStride, -kStride, 0, 0, -1, -1};
constexpr int kUpToDown[kDirections] = {0, +1, +1, +kStride, +kStride, 0};
constexpr int kTwoSteps[kDirections] = {-9, -8, 1, 9, 8, -1};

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

// Bits set in each byte of w (at most 8), in that byte.
inline std::uint64_t ByteCounts(std::uint64_t w) {
  w -= (w >> 1) & 0x5555555555555555ULL;
  w = (w & 0x3333333333333333ULL) + ((w >> 2) & 0x3333333333333333ULL);
  return (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
}
// Sum of the bytes of w, when it stays below 256.
inline int SumBytes(std::uint64_t w) {
  return static_cast<int>((w * 0x0101010101010101ULL) >> 56);
}
inline std::uint64_t Low(Word w) { return static_cast<std::uint64_t>(w); }
inline std::uint64_t High(Word w) { return static_cast<std::uint64_t>(w >> 64); }

// Both halves are scanned and one answer picked, which spares a branch that
// would often be guessed wrong.
inline int LowestBit(Word w) {  // w != 0
  const int low = __builtin_ctzll(Low(w) | (std::uint64_t{1} << 63));
  const int high = 64 + __builtin_ctzll(High(w) | (std::uint64_t{1} << 63));
  return Low(w) != 0 ? low : high;
}
inline int HighestBit(Word w) {  // w != 0
  const int high = 127 - __builtin_clzll(High(w) | 1);
  const int low = 63 - __builtin_clzll(Low(w) | 1);
  return High(w) != 0 ? high : low;
}
// Bit n of w (0 or 1), only bit n, bits n to n + 63 of w from bit 0 up, and
// bits 0..n-1 (n in 0..127 for each).
#if defined(__wasm__)
// WebAssembly has 64-bit shifts only: a word shifted by a count known at
// run time is a call into the runtime's 128-bit helpers. Worked out from
// the half that holds the bits, each of these is a few instructions.
inline Word Bit(Word w, int n) { return (n < 64 ? Low(w) : High(w)) >> (n & 63) & 1; }
inline Word OneAt(int n) {
  const std::uint64_t bit = std::uint64_t{1} << (n & 63);
  return n < 64 ? Word{bit} : Word{bit} << 64;
}
inline std::uint64_t BitsFrom(Word w, int n) {
  return n < 64 ? (Low(w) >> n) | (High(w) << 1 << (63 - n)) : High(w) >> (n & 63);
}
// Below is read from a table: the runs' masks take two of it for each
// direction that turns, and the halves worked out and picked cost more.
struct BelowTable {
  Word below[kLatticeBits];
};
constexpr BelowTable MakeBelowTable() {
  BelowTable t{};
  for (int n = 0; n < kLatticeBits; ++n) {
    const std::uint64_t part = (std::uint64_t{1} << (n & 63)) - 1;
    t.below[n] = n < 64 ? Word{part} : (Word{part} << 64) | ~std::uint64_t{0};
  }
  return t;
}
inline constexpr BelowTable kBelow = MakeBelowTable();
inline Word Below(int n) { return kBelow.below[n]; }
#else
inline Word Bit(Word w, int n) { return (w >> n) & 1; }
inline Word OneAt(int n) { return Word{1} << n; }
inline std::uint64_t BitsFrom(Word w, int n) { return Low(w >> n); }
inline Word Below(int n) { return (Word{1} << n) - 1; }
#endif
// Bits above n (n below 127; every bit when n is negative).
inline Word Above(int n) { return n < 0 ? ~Word{0} : ~Below(n + 1); }

// Trivially constructible, so that arrays of positions cost nothing to set
// up: CellSet{} is the empty set, a plain CellSet is uninitialised.
struct CellSet {
  Word part[2];  // kDown, kUp

  bool Any() const { return (part[0] | part[1]) != 0; }
  // cell must be on board, here and in Add.
  bool Has(Cell cell) const {
    return Bit(part[LatticeOf(cell)], BitOf(cell)) != 0;
  }
#if defined(__wasm__)
  // The cell's lattice picks each word's new bit rather than the word: a
  // set indexed by lattice lived in memory, and reading its words back
  // waited for the vector stores that had filled it.
  void Add(Cell cell) {
    const Word bit = OneAt(BitOf(cell));
    const bool up = LatticeOf(cell) == kUp;
    part[kDown] |= up ? Word{0} : bit;
    part[kUp] |= up ? bit : Word{0};
  }
#else
  void Add(Cell cell) { part[LatticeOf(cell)] |= OneAt(BitOf(cell)); }
#endif
  int Count() const {
#if defined(__wasm__)
    // WebAssembly counts the bits of a 64-bit word in one instruction.
    return __builtin_popcountll(Low(part[0])) + __builtin_popcountll(High(part[0])) +
           __builtin_popcountll(Low(part[1])) + __builtin_popcountll(High(part[1]));
#elif defined(__SSE2__)
    // Byte counts of both lattices side by side in one vector, then
    // SSE2's sum of absolute differences against zero adds up each half's
    // bytes. The vectors are put together from the words' halves: a set
    // worked out in general registers, copied in through memory, made the
    // vector load wait for the two stores before it (3 to 5 % of the time
    // in the endgames, 6 to 7 % in the middle games).
    typedef std::uint64_t Lanes __attribute__((vector_size(16)));
    const Lanes down{Low(part[0]), High(part[0])};
    const Lanes up{Low(part[1]), High(part[1])};
    const auto bytes = [](Lanes w) {
      w -= (w >> 1) & 0x5555555555555555ULL;
      w = (w & 0x3333333333333333ULL) + ((w >> 2) & 0x3333333333333333ULL);
      return (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    };
    const __m128i sums = _mm_sad_epu8(reinterpret_cast<__m128i>(bytes(down) + bytes(up)),
                                      _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
#else
    // Four words of byte counts add up to at most 32 per byte.
    return SumBytes(ByteCounts(Low(part[0])) + ByteCounts(High(part[0])) +
                    ByteCounts(Low(part[1])) + ByteCounts(High(part[1])));
#endif
  }

  CellSet& operator|=(const CellSet& o) {
    part[0] |= o.part[0];
    part[1] |= o.part[1];
    return *this;
  }
  CellSet& operator&=(const CellSet& o) {
    part[0] &= o.part[0];
    part[1] &= o.part[1];
    return *this;
  }
  friend CellSet operator&(const CellSet& a, const CellSet& b) {
    return {{a.part[0] & b.part[0], a.part[1] & b.part[1]}};
  }
  friend CellSet operator|(const CellSet& a, const CellSet& b) {
    return {{a.part[0] | b.part[0], a.part[1] | b.part[1]}};
  }
  friend bool operator==(const CellSet& a, const CellSet& b) {
    return a.part[0] == b.part[0] && a.part[1] == b.part[1];
  }
  friend bool operator!=(const CellSet& a, const CellSet& b) { return !(a == b); }
};

// a without the cells of b.
inline CellSet Without(const CellSet& a, const CellSet& b) {
  return {{a.part[0] & ~b.part[0], a.part[1] & ~b.part[1]}};
}

// Every cell of the set moved one step in direction kDirection; cells that
// would leave the board land outside every on-board set.
template <int kDirection>
inline CellSet Step(const CellSet& s) {
  return {{Shift<kUpToDown[kDirection]>(s.part[kUp]),
           Shift<kDownToUp[kDirection]>(s.part[kDown])}};
}

// Cells that share a side with a cell of s (and possibly cells of s).
inline CellSet Neighbours(const CellSet& s) {
  return Step<0>(s) | Step<2>(s) | Step<4>(s);
}

// The line from a cell in one direction, split by lattice: the odd-numbered
// cells of the line (first, third, ...) lie in the other lattice, the even
// ones in the cell's own lattice; along the line each half runs through its
// lattice in steps of kTwoSteps, so the first cell of a half is at its
// lowest bit when the steps are positive and at its highest otherwise.
struct alignas(64) Ray {  // one cache line
  Word odd = 0;
  Word even = 0;
  Word first = 0;  // the first cell alone
  std::int16_t oddStart = 0;
  std::int16_t evenStart = 0;
};

// Sum of the first n positional weights along each line, n = 0..16.
using RunWeights = std::array<std::array<std::int16_t, kLongestLine + 1>, kDirections>;

struct CellTable {
  std::array<std::array<std::int16_t, kLatticeBits>, 2> cellAt{};
  CellSet onBoard;
  std::array<std::array<Ray, kDirections>, kSlots> rays{};
  std::array<RunWeights, kSlots> runWeights{};
};
extern const CellTable kCells;

inline CellSet OnBoard() { return kCells.onBoard; }
inline Cell CellAt(int lattice, int bit) { return kCells.cellAt[lattice][bit]; }

inline CellSet Single(Cell cell) {
  CellSet s{};
  s.Add(cell);
  return s;
}

// Calls f(cell) for every cell of s, down lattice first, each in increasing
// bit order.
template <class F>
inline void ForEachCell(CellSet s, F&& f) {
  for (int l = 0; l < 2; ++l) {
    Word w = s.part[l];
    while (w != 0) {
      f(CellAt(l, LowestBit(w)));
      w &= w - 1;
    }
  }
}

namespace detail {

// Two 128-bit words side by side (both sides' words of one lattice, or one
// side's words of both lattices): the low halves in one vector, the high
// halves in another. SSE2's two-lane shifts then move both words at once,
// for about the instructions of one.
typedef std::uint64_t Lanes __attribute__((vector_size(16)));
struct Pair {
  Lanes lo, hi;
};

inline Pair operator&(const Pair& a, const Pair& b) { return {a.lo & b.lo, a.hi & b.hi}; }
inline Pair operator|(const Pair& a, const Pair& b) { return {a.lo | b.lo, a.hi | b.hi}; }

template <int kShift>
inline Pair ShiftPair(const Pair& w) {
  static_assert(kShift > -64 && kShift < 64, "shifts stay within a half");
  if constexpr (kShift > 0) {
    return {w.lo << kShift, (w.hi << kShift) | (w.lo >> (64 - kShift))};
  } else if constexpr (kShift < 0) {
    return {(w.lo >> -kShift) | (w.hi << (64 + kShift)), w.hi >> -kShift};
  } else {
    return w;
  }
}

inline bool AnyPair(const Pair& w) {
  const Lanes x = w.lo | w.hi;
  return (x[0] | x[1]) != 0;
}

// Spreads reach along runs of run cells within each lattice, in strides
// of two, four and eight steps; runs longer than three are rare, so the
// longer strides are skipped when no such run exists.
template <int kDirection>
inline Pair SpreadPair(Pair reach, Pair run) {
  constexpr int kPair = kTwoSteps[kDirection];
  reach = reach | (run & ShiftPair<kPair>(reach));
  run = run & ShiftPair<kPair>(run);
  if (AnyPair(run)) {
    reach = reach | (run & ShiftPair<2 * kPair>(reach));
    run = run & ShiftPair<2 * kPair>(run);
    if (AnyPair(run)) reach = reach | (run & ShiftPair<4 * kPair>(reach));
  }
  return reach;
}

// Spreads the mover's panels along runs of the opponent's panels; the cell
// after a reached opponent panel closes a placement if it is empty (the
// caller masks with the empty cells). After the first step the spreading
// stays within each lattice. Here for both sides at once: own and opp by
// lattice, each with one side in each lane.
template <int kDirection>
inline void AddMovesPair(const Pair own[2], const Pair opp[2], Pair moves[2]) {
  constexpr int kUpToDownShift = kUpToDown[kDirection];
  constexpr int kDownToUpShift = kDownToUp[kDirection];
  const Pair reachDown = SpreadPair<kDirection>(
      own[kDown] | (opp[kDown] & ShiftPair<kUpToDownShift>(own[kUp])),
      opp[kDown] & ShiftPair<kUpToDownShift>(opp[kUp]));
  moves[kUp] = moves[kUp] | ShiftPair<kDownToUpShift>(reachDown & opp[kDown]);
  const Pair reachUp = SpreadPair<kDirection>(
      own[kUp] | (opp[kUp] & ShiftPair<kDownToUpShift>(own[kDown])),
      opp[kUp] & ShiftPair<kDownToUpShift>(opp[kDown]));
  moves[kDown] = moves[kDown] | ShiftPair<kUpToDownShift>(reachUp & opp[kUp]);
}

inline Pair PackLattices(Word down, Word up) {
  return {Lanes{Low(down), Low(up)}, Lanes{High(down), High(up)}};
}
// The word in one lane (0 or 1) of a pair.
inline Word LaneWord(const Pair& w, int lane) {
  return (Word{w.hi[lane]} << 64) | w.lo[lane];
}

// The same for one side, with the two lattices in the lanes for the
// spreading, whose shifts they share.
template <int kDirection>
inline void AddMovesPacked(const CellSet& own, const CellSet& opp, CellSet& moves) {
  constexpr int kUpToDownShift = kUpToDown[kDirection];
  constexpr int kDownToUpShift = kDownToUp[kDirection];
  const Word oppDown = opp.part[kDown];
  const Word oppUp = opp.part[kUp];
  const Pair reach = SpreadPair<kDirection>(
      PackLattices(own.part[kDown] | (oppDown & Shift<kUpToDownShift>(own.part[kUp])),
                   own.part[kUp] | (oppUp & Shift<kDownToUpShift>(own.part[kDown]))),
      PackLattices(oppDown & Shift<kUpToDownShift>(oppUp),
                   oppUp & Shift<kDownToUpShift>(oppDown)));
  const Word reachDown = LaneWord(reach, 0);
  const Word reachUp = LaneWord(reach, 1);
  moves.part[kUp] |= Shift<kDownToUpShift>(reachDown & oppDown);
  moves.part[kDown] |= Shift<kUpToDownShift>(reachUp & oppUp);
}

// Adds the opponent's panels that a placement at cell turns along one
// direction, and returns how many. The walk stops at the first cell of the line that is not the
// opponent's; each half of the line finds its own first such cell with one
// bit scan, and the one nearer along the line is the stopper. The run turns
// when the stopper is the mover's panel and the run is not empty. (Walking
// the line cell by cell from a byte list, and testing each ray's first cell
// from a small table before reading the ray, both ran more instructions.)
// The caller has checked that the first cell is the opponent's.
template <int kDirection>
__attribute__((always_inline)) inline int AddFlips(const Ray& ray, int lattice, const CellSet& own,
                     const CellSet& opp, CellSet& flips) {
  constexpr int kPair = kTwoSteps[kDirection] > 0 ? kTwoSteps[kDirection]
                                                  : -kTwoSteps[kDirection];
  const int other = lattice ^ 1;
  const Word oddStop = ray.odd & ~opp.part[other];
  const Word evenStop = ray.even & ~opp.part[lattice];
  if (kTwoSteps[kDirection] > 0) {
    // Distances in bits from each half's first cell; a half without a
    // stopper never comes first.
    const int oddDist = oddStop != 0 ? LowestBit(oddStop) - ray.oddStart : 1000;
    const int evenDist = evenStop != 0 ? LowestBit(evenStop) - ray.evenStart : 1000;
    if (oddDist <= evenDist) {
      if (oddDist == 1000 || Bit(own.part[other], ray.oddStart + oddDist) == 0)
        return 0;
      flips.part[other] |= ray.odd & Below(ray.oddStart + oddDist);
      flips.part[lattice] |= ray.even & Below(ray.evenStart + oddDist);
      return 2 * (oddDist / kPair);
    } else {
      if (Bit(own.part[lattice], ray.evenStart + evenDist) == 0) return 0;
      flips.part[lattice] |= ray.even & Below(ray.evenStart + evenDist);
      flips.part[other] |= ray.odd & Below(ray.oddStart + evenDist + 1);
      return 2 * (evenDist / kPair) + 1;
    }
  } else {
    const int oddDist = oddStop != 0 ? ray.oddStart - HighestBit(oddStop) : 1000;
    const int evenDist = evenStop != 0 ? ray.evenStart - HighestBit(evenStop) : 1000;
    if (oddDist <= evenDist) {
      if (oddDist == 1000 || Bit(own.part[other], ray.oddStart - oddDist) == 0)
        return 0;
      flips.part[other] |= ray.odd & Above(ray.oddStart - oddDist);
      flips.part[lattice] |= ray.even & Above(ray.evenStart - oddDist);
      return 2 * (oddDist / kPair);
    } else {
      if (Bit(own.part[lattice], ray.evenStart - evenDist) == 0) return 0;
      flips.part[lattice] |= ray.even & Above(ray.evenStart - evenDist);
      flips.part[other] |= ray.odd & Above(ray.oddStart - evenDist - 1);
      return 2 * (evenDist / kPair) + 1;
    }
  }
}

#if defined(__wasm_simd128__)
// On WebAssembly the turned panels gather in two vectors, one a lattice,
// and the lines and their masks are read as vectors: a 128-bit word in
// general registers is two, and with the mover's, the opponent's and the
// turned panels all live the function kept spilling them.
struct FlipLanes {
  v128_t part[2];
};
inline int LowestBitOf(std::uint64_t low, std::uint64_t high) {  // not both 0
  const int l = __builtin_ctzll(low | (std::uint64_t{1} << 63));
  const int h = 64 + __builtin_ctzll(high | (std::uint64_t{1} << 63));
  return low != 0 ? l : h;
}
inline int HighestBitOf(std::uint64_t low, std::uint64_t high) {  // not both 0
  const int h = 127 - __builtin_clzll(high | 1);
  const int l = 63 - __builtin_clzll(low | 1);
  return high != 0 ? h : l;
}
// w's bits below n, and above n (n below 127; every bit when n is
// negative, where Below(0) clears none).
inline v128_t BelowLanes(v128_t w, int n) {
  return wasm_v128_and(w, wasm_v128_load(&kBelow.below[n]));
}
inline v128_t AboveLanes(v128_t w, int n) {
  return wasm_v128_andnot(w, wasm_v128_load(&kBelow.below[n < 0 ? 0 : n + 1]));
}

// AddFlips with the turned panels in vectors.
template <int kDirection>
__attribute__((always_inline)) inline int AddFlips(const Ray& ray, int lattice, const CellSet& own,
                                                   const CellSet& opp, FlipLanes& flips) {
  constexpr int kPair = kTwoSteps[kDirection] > 0 ? kTwoSteps[kDirection]
                                                  : -kTwoSteps[kDirection];
  const int other = lattice ^ 1;
  const v128_t odd = wasm_v128_load(&ray.odd);
  const v128_t even = wasm_v128_load(&ray.even);
  const v128_t oddStop = wasm_v128_andnot(odd, wasm_v128_load(&opp.part[other]));
  const v128_t evenStop = wasm_v128_andnot(even, wasm_v128_load(&opp.part[lattice]));
  const std::uint64_t oddLow = static_cast<std::uint64_t>(wasm_i64x2_extract_lane(oddStop, 0));
  const std::uint64_t oddHigh = static_cast<std::uint64_t>(wasm_i64x2_extract_lane(oddStop, 1));
  const std::uint64_t evenLow = static_cast<std::uint64_t>(wasm_i64x2_extract_lane(evenStop, 0));
  const std::uint64_t evenHigh =
      static_cast<std::uint64_t>(wasm_i64x2_extract_lane(evenStop, 1));
  const bool oddStops = (oddLow | oddHigh) != 0;
  const bool evenStops = (evenLow | evenHigh) != 0;
  if (kTwoSteps[kDirection] > 0) {
    const int oddDist = oddStops ? LowestBitOf(oddLow, oddHigh) - ray.oddStart : 1000;
    const int evenDist = evenStops ? LowestBitOf(evenLow, evenHigh) - ray.evenStart : 1000;
    if (oddDist <= evenDist) {
      if (oddDist == 1000 || Bit(own.part[other], ray.oddStart + oddDist) == 0)
        return 0;
      flips.part[other] = wasm_v128_or(flips.part[other], BelowLanes(odd, ray.oddStart + oddDist));
      flips.part[lattice] =
          wasm_v128_or(flips.part[lattice], BelowLanes(even, ray.evenStart + oddDist));
      return 2 * (oddDist / kPair);
    } else {
      if (Bit(own.part[lattice], ray.evenStart + evenDist) == 0) return 0;
      flips.part[lattice] =
          wasm_v128_or(flips.part[lattice], BelowLanes(even, ray.evenStart + evenDist));
      flips.part[other] =
          wasm_v128_or(flips.part[other], BelowLanes(odd, ray.oddStart + evenDist + 1));
      return 2 * (evenDist / kPair) + 1;
    }
  } else {
    const int oddDist = oddStops ? ray.oddStart - HighestBitOf(oddLow, oddHigh) : 1000;
    const int evenDist = evenStops ? ray.evenStart - HighestBitOf(evenLow, evenHigh) : 1000;
    if (oddDist <= evenDist) {
      if (oddDist == 1000 || Bit(own.part[other], ray.oddStart - oddDist) == 0)
        return 0;
      flips.part[other] = wasm_v128_or(flips.part[other], AboveLanes(odd, ray.oddStart - oddDist));
      flips.part[lattice] =
          wasm_v128_or(flips.part[lattice], AboveLanes(even, ray.evenStart - oddDist));
      return 2 * (oddDist / kPair);
    } else {
      if (Bit(own.part[lattice], ray.evenStart - evenDist) == 0) return 0;
      flips.part[lattice] =
          wasm_v128_or(flips.part[lattice], AboveLanes(even, ray.evenStart - evenDist));
      flips.part[other] =
          wasm_v128_or(flips.part[other], AboveLanes(odd, ray.oddStart - evenDist - 1));
      return 2 * (evenDist / kPair) + 1;
    }
  }
}
#endif

// Whether a placement at cell turns anything along one direction; the
// caller has checked that the first cell is the opponent's.
template <int kDirection>
__attribute__((always_inline)) inline bool Captures(const Ray& ray, int lattice,
                                                    const CellSet& own,
                                                    const CellSet& opp) {
  const int other = lattice ^ 1;
  const Word oddStop = ray.odd & ~opp.part[other];
  const Word evenStop = ray.even & ~opp.part[lattice];
  if (kTwoSteps[kDirection] > 0) {
    const int oddDist = oddStop != 0 ? LowestBit(oddStop) - ray.oddStart : 1000;
    const int evenDist = evenStop != 0 ? LowestBit(evenStop) - ray.evenStart : 1000;
    if (oddDist <= evenDist)
      return oddDist != 1000 && ((own.part[other] >> (ray.oddStart + oddDist)) & 1) != 0;
    return ((own.part[lattice] >> (ray.evenStart + evenDist)) & 1) != 0;
  }
  const int oddDist = oddStop != 0 ? ray.oddStart - HighestBit(oddStop) : 1000;
  const int evenDist = evenStop != 0 ? ray.evenStart - HighestBit(evenStop) : 1000;
  if (oddDist <= evenDist)
    return oddDist != 1000 && ((own.part[other] >> (ray.oddStart - oddDist)) & 1) != 0;
  return ((own.part[lattice] >> (ray.evenStart - evenDist)) & 1) != 0;
}

// Which of a cell's three neighbours are the opponent's, read with one
// shift: two directions that leave the cell across the same side share
// that neighbour as their first cell, so each bit opens two directions.
// From a down cell the neighbours lie at bits b - 9 (directions 0 and 1),
// b - 1 (4 and 5) and b (2 and 3) of the up lattice; from an up cell at
// b (5 and 0), b + 1 (1 and 2) and b + 9 (3 and 4) of the down lattice.
// The word is moved up first so that b - 9 is never a negative shift.
template <int kLattice>
inline unsigned OpposingNeighbours(int bit, const CellSet& opp) {
  constexpr int kBase = kLattice == kDown ? 16 - 9 : 16;
  return static_cast<unsigned>(BitsFrom(opp.part[kLattice ^ 1] << 16, bit + kBase));
}
// Bits of OpposingNeighbours for each pair of directions.
constexpr int kSideBit[2][3] = {{0, 9, 8},   // down: 0-1, 2-3, 4-5
                                {0, 1, 9}};  // up: 5-0, 1-2, 3-4

template <int kLattice>
inline bool CanPlaceFrom(Cell cell, const CellSet& own, const CellSet& opp) {
  const unsigned near = OpposingNeighbours<kLattice>(BitOf(cell), opp);
  const auto& rays = kCells.rays[cell];
  constexpr const int* kBit = kSideBit[kLattice];
  if (kLattice == kDown) {
    return (((near >> kBit[0]) & 1) != 0 && (Captures<0>(rays[0], kLattice, own, opp) ||
                                             Captures<1>(rays[1], kLattice, own, opp))) ||
           (((near >> kBit[1]) & 1) != 0 && (Captures<2>(rays[2], kLattice, own, opp) ||
                                             Captures<3>(rays[3], kLattice, own, opp))) ||
           (((near >> kBit[2]) & 1) != 0 && (Captures<4>(rays[4], kLattice, own, opp) ||
                                             Captures<5>(rays[5], kLattice, own, opp)));
  }
  return (((near >> kBit[0]) & 1) != 0 && (Captures<5>(rays[5], kLattice, own, opp) ||
                                           Captures<0>(rays[0], kLattice, own, opp))) ||
         (((near >> kBit[1]) & 1) != 0 && (Captures<1>(rays[1], kLattice, own, opp) ||
                                           Captures<2>(rays[2], kLattice, own, opp))) ||
         (((near >> kBit[2]) & 1) != 0 && (Captures<3>(rays[3], kLattice, own, opp) ||
                                           Captures<4>(rays[4], kLattice, own, opp)));
}

}  // namespace detail

// Whether the owner of own may place at the empty cell.
inline bool CanPlace(Cell cell, const CellSet& own, const CellSet& opp) {
  return LatticeOf(cell) == kDown ? detail::CanPlaceFrom<kDown>(cell, own, opp)
                                  : detail::CanPlaceFrom<kUp>(cell, own, opp);
}

// LegalMoves by trying each candidate cell: cheaper when few cells are
// empty.
inline CellSet LegalMovesAmong(const CellSet& own, const CellSet& opp,
                               const CellSet& empty) {
  CellSet moves{};
  const CellSet candidates = empty & Neighbours(opp);
  for (int l = 0; l < 2; ++l) {
    for (Word w = candidates.part[l]; w != 0; w &= w - 1) {
      const int bit = LowestBit(w);
      if (CanPlace(CellAt(l, bit), own, opp)) moves.part[l] |= OneAt(bit);
    }
  }
  return moves;
}

// Empty cells where the owner of own may place against opp.
inline CellSet LegalMoves(const CellSet& own, const CellSet& opp,
                          const CellSet& empty) {
  CellSet moves{};
  detail::AddMovesPacked<0>(own, opp, moves);
  detail::AddMovesPacked<1>(own, opp, moves);
  detail::AddMovesPacked<2>(own, opp, moves);
  detail::AddMovesPacked<3>(own, opp, moves);
  detail::AddMovesPacked<4>(own, opp, moves);
  detail::AddMovesPacked<5>(own, opp, moves);
  return moves & empty;
}

// LegalMoves for both sides of one position: first's placements against
// second into firstMoves, second's against first into secondMoves.
inline void LegalMovesOfBoth(const CellSet& first, const CellSet& second,
                             const CellSet& empty, CellSet& firstMoves,
                             CellSet& secondMoves) {
  using detail::Lanes;
  using detail::Pair;
  Pair a[2], b[2];
  for (int l = 0; l < 2; ++l) {
    a[l] = {Lanes{Low(first.part[l]), Low(second.part[l])},
            Lanes{High(first.part[l]), High(second.part[l])}};
    b[l] = {Lanes{Low(second.part[l]), Low(first.part[l])},
            Lanes{High(second.part[l]), High(first.part[l])}};
  }
  Pair moves[2] = {{Lanes{0, 0}, Lanes{0, 0}}, {Lanes{0, 0}, Lanes{0, 0}}};
  detail::AddMovesPair<0>(a, b, moves);
  detail::AddMovesPair<1>(a, b, moves);
  detail::AddMovesPair<2>(a, b, moves);
  detail::AddMovesPair<3>(a, b, moves);
  detail::AddMovesPair<4>(a, b, moves);
  detail::AddMovesPair<5>(a, b, moves);
  for (int l = 0; l < 2; ++l) {
    firstMoves.part[l] = detail::LaneWord(moves[l], 0) & empty.part[l];
    secondMoves.part[l] = detail::LaneWord(moves[l], 1) & empty.part[l];
  }
}

// What a placement at an empty cell turns: the panels, their number and
// the sum of their positional weights (no panels when it is illegal).
struct Turned {
  CellSet panels;
  int count;
  int weight;
};

namespace detail {

// The turned panels (when kSets), their number, and with kWeighted the sum
// of their positional weights.
template <bool kSets, bool kWeighted, int kLattice>
__attribute__((always_inline)) inline Turned TurnFrom(Cell cell, const CellSet& own,
                                                      const CellSet& opp) {
  const unsigned near = OpposingNeighbours<kLattice>(BitOf(cell), opp);
  const auto& rays = kCells.rays[cell];
  constexpr const int* kBit = kSideBit[kLattice];
  Turned t{CellSet{}, 0, 0};
#if defined(__wasm_simd128__)
  FlipLanes flips{{wasm_i64x2_const(0, 0), wasm_i64x2_const(0, 0)}};
#else
  CellSet& flips = t.panels;
#endif
  const auto& w = kCells.runWeights[cell];
  // Two directions that leave the cell across the same side share their
  // first cell, which turns once even when both runs turn: directions 0-1,
  // 2-3 and 4-5 from a down cell, 5-0, 1-2 and 3-4 from an up cell. Only
  // the pairs whose first cell is the opponent's are counted and weighed.
  const auto add = [&](int a, int ra, int b, int rb) {
    const int shared = (ra != 0) & (rb != 0);
    t.count += ra + rb - shared;
    if constexpr (kWeighted) t.weight += w[a][ra] + w[b][rb] - shared * w[a][1];
  };
  if (kLattice == kDown) {
    if ((near >> kBit[0]) & 1) {
      const int r0 = AddFlips<0>(rays[0], kLattice, own, opp, flips);
      const int r1 = AddFlips<1>(rays[1], kLattice, own, opp, flips);
      add(0, r0, 1, r1);
    }
    if ((near >> kBit[1]) & 1) {
      const int r2 = AddFlips<2>(rays[2], kLattice, own, opp, flips);
      const int r3 = AddFlips<3>(rays[3], kLattice, own, opp, flips);
      add(2, r2, 3, r3);
    }
    if ((near >> kBit[2]) & 1) {
      const int r4 = AddFlips<4>(rays[4], kLattice, own, opp, flips);
      const int r5 = AddFlips<5>(rays[5], kLattice, own, opp, flips);
      add(4, r4, 5, r5);
    }
  } else {
    if ((near >> kBit[0]) & 1) {
      const int r5 = AddFlips<5>(rays[5], kLattice, own, opp, flips);
      const int r0 = AddFlips<0>(rays[0], kLattice, own, opp, flips);
      add(5, r5, 0, r0);
    }
    if ((near >> kBit[1]) & 1) {
      const int r1 = AddFlips<1>(rays[1], kLattice, own, opp, flips);
      const int r2 = AddFlips<2>(rays[2], kLattice, own, opp, flips);
      add(1, r1, 2, r2);
    }
    if ((near >> kBit[2]) & 1) {
      const int r3 = AddFlips<3>(rays[3], kLattice, own, opp, flips);
      const int r4 = AddFlips<4>(rays[4], kLattice, own, opp, flips);
      add(3, r3, 4, r4);
    }
  }
#if defined(__wasm_simd128__)
  if constexpr (kSets) {
    wasm_v128_store(&t.panels.part[0], flips.part[0]);
    wasm_v128_store(&t.panels.part[1], flips.part[1]);
  }
#else
  if constexpr (!kSets) t.panels = CellSet{};  // lets the sets go unbuilt
#endif
  return t;
}

template <bool kSets, bool kWeighted>
__attribute__((always_inline)) inline Turned Turn(Cell cell, const CellSet& own,
                                                  const CellSet& opp) {
  return LatticeOf(cell) == kDown ? TurnFrom<kSets, kWeighted, kDown>(cell, own, opp)
                                  : TurnFrom<kSets, kWeighted, kUp>(cell, own, opp);
}

}  // namespace detail

// Both inlined on WebAssembly, where the call and the result handed back
// through memory cost about 1 % of a search.
#if defined(__wasm__)
__attribute__((always_inline))
#endif
inline Turned FlipsCounted(Cell cell, const CellSet& own, const CellSet& opp) {
  return detail::Turn<true, true>(cell, own, opp);
}

// The panels turned and their number, without the weights.
#if defined(__wasm__)
__attribute__((always_inline))
#endif
inline Turned FlipsAndCount(Cell cell, const CellSet& own, const CellSet& opp) {
  return detail::Turn<true, false>(cell, own, opp);
}

// Only the number of panels turned (0 when the placement is illegal).
inline int CountFlips(Cell cell, const CellSet& own, const CellSet& opp) {
  return detail::Turn<false, false>(cell, own, opp).count;
}

// The opponent's panels that a placement at the empty cell would turn;
// empty when the placement is illegal.
inline CellSet Flips(Cell cell, const CellSet& own, const CellSet& opp) {
  return detail::Turn<true, false>(cell, own, opp).panels;
}

}  // namespace lumovar::bits
