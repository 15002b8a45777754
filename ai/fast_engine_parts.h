// Internals shared by the fast engine's files: the search constants, the
// tables of cell sets, the transposition table's entry and a placement on
// a position.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "ai/evaluate.h"
#include "ai/fast_engine.h"
#include "ai/weights.h"

// On the lambda that a node's loop calls from more than one place: inlined
// into the node on WebAssembly, where clang kept it a call and the node's
// locals that it shares then lived in memory. Other builds inline as their
// compiler sees fit.
#if defined(__wasm__)
#define LUMOVAR_WASM_INLINE __attribute__((always_inline))
#else
#define LUMOVAR_WASM_INLINE
#endif

namespace lumovar {
namespace fast {

using bits::CellSet;

// Starting best of a node, and the bound handed on when a side passes.
constexpr int kSentinel = 100100;
// Beyond every score the search can produce.
constexpr int kInfinity = 1 << 20;
// The search's nodes this many plies from the leaves, and the solver's
// nodes with this many empty cells or fewer, are remembered in small tables
// of each thread's own, which stay in the cache.
constexpr int kNearDepth = 2;
constexpr int kLastEmpties = 6;
// The solver's last plies try every empty cell in turn.
constexpr int kSmallEndgame = 2;
// From this many empty cells on, the solver orders placements by the
// opponent's exact number of replies; below it keeps cell order and plays
// the cells next to the opponent one by one instead of listing the legal
// ones first.
constexpr int kCountReplies = 8;
// Up to this many empty cells, placements are found by trying the cells
// next to the opponent one by one rather than by spreading along lines.
constexpr int kFewEmpty = 12;
// Remaining depth (search) and empty cells (solver) from which a node first
// looks up its children's remembered values for a refutation.
constexpr int kCutoffLookahead = 3;
constexpr int kSolveCutoffLookahead = 8;
static_assert(kSolveCutoffLookahead - 1 > kSmallEndgame,
              "the children looked up have their keys from the listing");
// With more than one thread, while one waits for work, the others share
// out the rest of a node's children, after the first, when the node has at
// least this many empty cells (solver) or plies below it (search).
constexpr int kShareEmpties = 10;
constexpr int kShareDepth = 3;
// Nodes shared out at once, at most: each thread's nested ones.
constexpr int kOffers = 16 * FastEngine::kMaxThreads;

inline int Sign(int side) { return 1 - 2 * side; }

struct Tables {
  CellSet weight20, weight100, weight0;  // on-board cells by weight
  CellSet rareWeight;                    // weight 100 or 0
  CellSet weighted;  // on-board cells whose weight is not 0
  CellSet tips;
  CellSet tipNeighbours;
  CellSet tipZone;  // tips and their neighbours
};
extern const Tables kTables;

inline CellSet Empties(const CellSet& a, const CellSet& b) {
  return bits::Without(bits::OnBoard(), a | b);
}

// Entries of each thread's small table.
constexpr int kNearBits = 16;
constexpr std::uint64_t kNearMask = (std::uint64_t{1} << kNearBits) - 1;

// Entries of each thread's table of the solver's nodes with up to
// kLastEmpties empty cells. Such nodes are many, and a table of one word
// per entry holds twice as many of them in the same cache as the others
// (7 % fewer nodes in the slowest endgames). Bits 0-7 hold the lower bound
// plus 128, 8-15 127 less the upper bound, 16-23 the best placement plus 1
// (0 for none), so that a zero word tells nothing, and 24-63 the key's top
// 40 bits. A position fixes its number of empty cells, and only the table's
// own thread reads or writes it. (One table of twice the size shared by
// both threads saved 4 % of the nodes, but some runs were 15-20 % slower:
// each thread's writes take lines out of the other's cache.)
// The bounds are facts about the position, whatever the search, so they
// stay good from one search to the next: a game's later solves find part
// of their last plies done (11-19 % fewer nodes over a game's level-10
// endgame moves).
// A position has two places, a pair of words: a new one goes first and
// the one it displaces second, which keeps a few more of those that come
// up again (1 % fewer nodes in the slowest endgames).
constexpr int kLastBits = 17;
constexpr std::uint64_t kLastMask = (std::uint64_t{1} << kLastBits) - 1;
constexpr int kLastCheckShift = 24;
inline std::uint64_t LastCheck(std::uint64_t key) { return key >> kLastCheckShift; }

// The data word: lower and upper bound (20 bits each, saturated: anything
// beyond every real score stands for no bound), remaining depth or empty
// cells, the best placement (255 for none) and the generation.
constexpr int kBoundBits = 20;
constexpr int kBoundLimit = (1 << (kBoundBits - 1)) - 1;
constexpr std::uint64_t kBoundMask = (std::uint64_t{1} << kBoundBits) - 1;
constexpr int kRemShift = 2 * kBoundBits;
constexpr int kMoveShift = kRemShift + 6;
constexpr int kGenerationShift = kMoveShift + 8;
constexpr std::uint16_t kGenerations = 1 << (64 - kGenerationShift);

inline std::uint64_t PackBound(int v) {
  return static_cast<std::uint64_t>(std::clamp(v, -kBoundLimit, kBoundLimit) + kBoundLimit) &
         kBoundMask;
}
inline int UnpackBound(std::uint64_t d) {
  return static_cast<int>(d & kBoundMask) - kBoundLimit;
}

}  // namespace fast

// One entry is two words written without a lock: the data, and the key
// mixed with the data. A reader that catches a half-written entry sees a
// key that does not match and takes it for empty.
struct FastEngine::Entry {
  std::atomic<std::uint64_t> check;  // key ^ data
  std::atomic<std::uint64_t> data;
};

struct FastEngine::Slot {
  int lower;
  int upper;
  int rem;
  Cell move;  // kNoCell for none
};

// A node whose children are open to every thread. Each has a cache line
// of its own: its counters are written by the threads in it, and every
// thread looking for work reads its state.
struct alignas(64) FastEngine::Offer {
  static constexpr int kFree = 0, kFilling = 1, kOpen = 2, kClosed = 3;
  std::atomic<int> state{kFree};
  std::atomic<int> joiners{0};  // threads inside it besides its owner
  // Nodes shared out later by either thread lie below this one.
  std::atomic<std::uint64_t> serial{0};
  int side = 0;  // who places the children
  int rem = 0;   // the node's remaining depth (search)
  int floor = 0;
  int beta = 0;
  std::atomic<int> count{0};  // read before a joiner knows the offer is still this one
  std::atomic<int> next{0};
  std::atomic<std::uint64_t> best{0};  // see PackBest
  Child* children = nullptr;  // room for kOnBoardCells, in the job's store
};

struct FastEngine::RootJob {
  // The offers' children are kept apart from the offers, and left
  // uninitialised until a node is shared out: the store is most of the
  // job's memory, and stays out of the program's resident memory until
  // searches use it.
  RootJob() {
    static_assert(std::is_trivially_default_constructible_v<Child>,
                  "the store is left as the system gives it");
    static_assert(sizeof(Offer) == 64, "an offer fills one cache line");
    for (int k = 0; k < fast::kOffers; ++k) offer[k].children = childStore[k].data();
  }

  int side = 0;
  int n = 0;
  int rem = 0;
  bool solve = false;
  std::atomic<int> next{0};   // the next placement to claim
  std::atomic<int> bound{0};  // the best taken so far, or a guess at it
  int firstBound = 0;         // the pass's starting best, for placement 0
  // The solver's pass: the last legal placement (-1 when there is none).
  int lastLegal = -1;
  // By root-list index.
  std::array<std::atomic<int>, kOnBoardCells> status{};
  std::array<int, kOnBoardCells> value{};
  std::array<int, kOnBoardCells> usedBound{};

  // While one thread waits for work (no placement left to claim, or the
  // children it shared out still being scored), the others share out the
  // children of their big nodes (ShareChildren), and the waiting thread
  // helps with them (JoinOffer).
  std::atomic<bool> passOver{false};
  // Whether each helper has come to this pass: the pass's serial times 4
  // plus kPassOpen, kHelperIn or kPassClosed. A helper woken late, after
  // the caller has scored every placement, finds the pass closed and
  // leaves it alone, and the caller need not wait for it.
  static constexpr std::uint64_t kPassOpen = 0, kHelperIn = 1, kPassClosed = 2;
  static constexpr std::uint64_t HelperState(std::uint64_t serial, std::uint64_t state) {
    return serial * 4 + state;
  }
  std::array<std::atomic<std::uint64_t>, FastEngine::kMaxThreads - 1> helperState{};
  std::atomic<int> waiting{0};  // threads looking for a node to help with
  std::atomic<std::uint64_t> offers{0};  // serial of the last node shared out
  std::array<Offer, fast::kOffers> offer;
  std::array<std::array<Child, kOnBoardCells>, fast::kOffers> childStore;
};

template <bool kScored>
inline bool FastEngine::Play(const Position& from, int side, Cell cell,
                      Position& to) const {
  using fast::CellSet;
  const CellSet& own = from.panels[side];
  const CellSet& opp = from.panels[side ^ 1];
  CellSet flips;
  int turned;
  if constexpr (kScored) {
    const bits::Turned t = bits::FlipsCounted(cell, own, opp);
    if (t.count == 0) return false;
    flips = t.panels;
    turned = t.count;
    to.positional =
        from.positional + fast::Sign(side) * (cellWeight[cell] + 2 * t.weight);
  } else {
    const bits::Turned t = bits::FlipsAndCount(cell, own, opp);
    if (t.count == 0) return false;
    flips = t.panels;
    turned = t.count;
    to.positional = 0;
  }
  CellSet changed = flips;
  changed.Add(cell);
  to.panels[side] = own | changed;
  to.panels[side ^ 1] = bits::Without(opp, flips);
  if constexpr (kScored) {
    to.tips = (changed & fast::kTables.tipZone).Any() ? TipTerm(to) : from.tips;
  } else {
    to.tips = 0;
  }
  to.count[side] = from.count[side] + turned + 1;
  to.count[side ^ 1] = from.count[side ^ 1] - turned;
  return true;
}

inline FastEngine::Entry& FastEngine::EntryFor(std::uint64_t key, bool near) const {
  return near ? nearTable_[key & fast::kNearMask] : table_[key & tableMask_];
}

inline bool FastEngine::Lookup(std::uint64_t key, Slot& slot, bool near) const {
  const Entry& e = EntryFor(key, near);
  const std::uint64_t d = e.data.load(std::memory_order_relaxed);
  const std::uint64_t c = e.check.load(std::memory_order_relaxed);
  using namespace fast;
  if ((c ^ d) != key || (d >> kGenerationShift) != generation_) return false;
  slot.lower = UnpackBound(d);
  slot.upper = UnpackBound(d >> kBoundBits);
  slot.rem = static_cast<int>((d >> kRemShift) & 63);
  const int move = static_cast<int>((d >> kMoveShift) & 255);
  slot.move = move == 255 ? kNoCell : move;
  return true;
}

inline std::uint64_t* FastEngine::LastEntryFor(std::uint64_t key) const {
  return &lastTable_[key & fast::kLastMask & ~std::uint64_t{1}];
}

inline bool FastEngine::LookupLast(std::uint64_t key, int empties, Slot& slot) const {
  using namespace fast;
  const std::uint64_t* b = LastEntryFor(key);
  const std::uint64_t check = LastCheck(key);
  std::uint64_t d = b[0];
  if (d >> kLastCheckShift != check) {
    d = b[1];
    if (d >> kLastCheckShift != check) return false;
  }
  slot.lower = static_cast<int>(d & 255) - 128;
  slot.upper = 127 - static_cast<int>((d >> 8) & 255);
  slot.move = static_cast<int>((d >> 16) & 255) - 1;
  slot.rem = empties;
  return true;
}

// Bounds beyond a byte's range are stored weaker, which keeps them true:
// no final difference lies beyond it.
static_assert(kNoCell == -1 && kSlots <= 255, "a placement plus 1 fits a byte");
inline void FastEngine::StoreLast(std::uint64_t key, int alpha, int beta, int best,
                                  Cell move) {
  using namespace fast;
  int lower = best > alpha ? best : -128;
  int upper = best < beta ? best : 127;
  std::uint64_t* e = LastEntryFor(key);
  const std::uint64_t check = LastCheck(key);
  if (e[0] >> kLastCheckShift != check) {
    if (e[1] >> kLastCheckShift == check) {
      ++e;
    } else {
      e[1] = e[0];  // a new position goes first, the one it displaces second
    }
  }
  if (*e >> kLastCheckShift == check) {
    lower = std::max(lower, static_cast<int>(*e & 255) - 128);
    upper = std::min(upper, 127 - static_cast<int>((*e >> 8) & 255));
  }
  lower = std::clamp(lower, -128, 127);
  upper = std::clamp(upper, -128, 127);
  *e = static_cast<std::uint64_t>(lower + 128) | static_cast<std::uint64_t>(127 - upper) << 8 |
       static_cast<std::uint64_t>(move + 1) << 16 | check << kLastCheckShift;
}

inline const void* FastEngine::SolvedEntryFor(std::uint64_t key, int empties) const {
  if (empties <= fast::kLastEmpties) return LastEntryFor(key);
  return &EntryFor(key, false);
}

inline std::uint64_t FastEngine::FetchSolved(const Position& p, int mover,
                                              int empties) const {
  const std::uint64_t key = NodeKey(p, mover, 0);
  __builtin_prefetch(SolvedEntryFor(key, empties));
  return key;
}

inline bool FastEngine::LookupSolved(std::uint64_t key, int empties, Slot& slot) const {
  return empties <= fast::kLastEmpties ? LookupLast(key, empties, slot) : Lookup(key, slot);
}

inline bool FastEngine::HelpAtHand() const {
  return shared_ != nullptr && shared_->waiting.load(std::memory_order_relaxed) > 0;
}

// Called at every leaf from every phase's file, so defined here to be
// inlined.
inline int FastEngine::TerminalScore(const Position& p, int final) const {
  return TerminalScoreOfCounts(p.count[0], p.count[1], final);
}

inline int FastEngine::StaticScore(const Position& p) const {
  return p.positional + p.tips + discWeight_ * (p.count[1] - p.count[0]);
}

}  // namespace lumovar
