#include "ai/fast_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>

#include "ai/evaluate.h"
#include "ai/weights.h"

namespace lumovar {

using bits::CellSet;

namespace {

// Starting best of a node, and the bound handed on when a side passes.
constexpr int kSentinel = 100100;
// Beyond every score the search can produce.
constexpr int kInfinity = 1 << 20;
constexpr int kTableBits = 21;
// The solver's nodes with this many empty cells or fewer, and the search's
// nodes this many plies from the leaves, are remembered in a small table of
// each thread's own, which stays in the cache.
constexpr int kNearEmpties = 6;
constexpr int kNearDepth = 2;
constexpr int kNearBits = 16;
constexpr std::uint64_t kNearMask = (std::uint64_t{1} << kNearBits) - 1;
// The solver's last plies try every empty cell in turn.
constexpr int kSmallEndgame = 2;
// From this many empty cells on, the solver orders placements by the
// opponent's exact number of replies, below by the empty cells next to the
// mover's panels (where the replies must lie), which is far cheaper.
constexpr int kCountReplies = 5;
// Up to this many empty cells, placements are found by trying the cells
// next to the opponent one by one rather than by spreading along lines.
constexpr int kFewEmpty = 12;
// Remaining depth (search) and empty cells (solver) from which a node first
// looks up its children's remembered values for a refutation.
constexpr int kCutoffLookahead = 3;
constexpr int kSolveCutoffLookahead = 8;
// Root passes from this remaining depth on are shared with the helper.
constexpr int kTogetherDepth = 3;
// A root placement's state in a shared pass.
constexpr int kPending = 0;
constexpr int kIllegal = 1;
constexpr int kBounded = 2;  // scored against the bound it was claimed with
constexpr int kFixed = 3;    // the game ends there: no bound involved

inline int Sign(int side) { return 1 - 2 * side; }

struct Tables {
  CellSet weight20, weight100, weight0;  // on-board cells by weight
  CellSet rareWeight;                    // weight 100 or 0
  CellSet weighted;  // on-board cells whose weight is not 0
  CellSet tips;
  CellSet tipNeighbours;
  CellSet tipZone;  // tips and their neighbours
};

Tables MakeTables() {
  Tables t{};
  for (Cell c = 0; c < kSlots; ++c) {
    if (!IsOnBoard(c)) continue;
    if (cellWeight[c] == 20) t.weight20.Add(c);
    if (cellWeight[c] == 100) t.weight100.Add(c);
    if (cellWeight[c] == 0) t.weight0.Add(c);
    if (cellWeight[c] != 0) t.weighted.Add(c);
  }
  for (Cell tip : tipCells) t.tips.Add(tip);
  for (Cell n : tipNeighbours) t.tipNeighbours.Add(n);
  t.tipZone = t.tips | t.tipNeighbours;
  t.rareWeight = t.weight100 | t.weight0;
  // Built in a local and copied out: when the global itself was built in
  // place, GCC 12 dropped stores that followed calls made on its members.
  const Tables built = t;
  return built;
}

// The board's tables and the weights are constants, so this may read them
// while the program starts.
const Tables kTables = MakeTables();

inline CellSet Empties(const CellSet& a, const CellSet& b) {
  return bits::Without(bits::OnBoard(), a | b);
}

}  // namespace

// One entry is two words written without a lock: the data, and the key
// mixed with the data. A reader that catches a half-written entry sees a
// key that does not match and takes it for empty.
struct FastEngine::Entry {
  std::atomic<std::uint64_t> check;  // key ^ data
  std::atomic<std::uint64_t> data;
};

namespace {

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

}  // namespace

struct FastEngine::Slot {
  int lower;
  int upper;
  int rem;
  Cell move;  // kNoCell for none
};

FastEngine::Entry& FastEngine::EntryFor(std::uint64_t key, bool near) const {
  return near ? nearTable_[key & kNearMask] : table_[key & tableMask_];
}

bool FastEngine::Lookup(std::uint64_t key, Slot& slot, bool near) const {
  const Entry& e = EntryFor(key, near);
  const std::uint64_t d = e.data.load(std::memory_order_relaxed);
  const std::uint64_t c = e.check.load(std::memory_order_relaxed);
  if ((c ^ d) != key || (d >> kGenerationShift) != generation_) return false;
  slot.lower = UnpackBound(d);
  slot.upper = UnpackBound(d >> kBoundBits);
  slot.rem = static_cast<int>((d >> kRemShift) & 63);
  const int move = static_cast<int>((d >> kMoveShift) & 255);
  slot.move = move == 255 ? kNoCell : move;
  return true;
}

struct FastEngine::RootJob {
  int side = 0;
  int n = 0;
  int rem = 0;
  bool solve = false;
  std::atomic<int> next{0};   // the next placement to claim
  std::atomic<int> bound{0};  // the best taken so far
  // By root-list index.
  std::array<std::atomic<int>, kOnBoardCells> status{};
  std::array<int, kOnBoardCells> value{};
  std::array<int, kOnBoardCells> usedBound{};
};

int FastEngine::DefaultThreads() {
  return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

FastEngine::FastEngine(int threads)
    : ownTable_(new Entry[std::size_t{1} << kTableBits]()),
      table_(ownTable_.get()),
      nearTable_(new Entry[kNearMask + 1]()),
      tableMask_((std::uint64_t{1} << kTableBits) - 1) {
  if (threads >= 2) {
    helper_.reset(new FastEngine(table_, tableMask_));
    job_ = std::make_unique<RootJob>();
    helperThread_ = std::thread([this] { HelperMain(); });
  }
}

FastEngine::FastEngine(Entry* table, std::uint64_t tableMask)
    : table_(table), nearTable_(new Entry[kNearMask + 1]()), tableMask_(tableMask) {}

FastEngine::~FastEngine() {
  if (helperThread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    helperThread_.join();
  }
}

void FastEngine::Begin(SearchState& state) {
  state_ = &state;
  for (auto& k : killers_) k.fill(static_cast<std::int16_t>(kNoCell));
  mobilityWeight_ = state.mobilityWeight;
  discWeight_ = state.discWeight;
  nodes_ = 0;
  if (++generation_ == kGenerations) {
    // Entries of a generation that is about to come round again must go.
    for (std::uint64_t i = 0; i <= tableMask_; ++i) {
      table_[i].check.store(0, std::memory_order_relaxed);
      table_[i].data.store(0, std::memory_order_relaxed);
    }
    for (FastEngine* engine : {this, helper_.get()}) {
      if (engine == nullptr) continue;
      for (std::uint64_t i = 0; i <= kNearMask; ++i) {
        engine->nearTable_[i].check.store(0, std::memory_order_relaxed);
        engine->nearTable_[i].data.store(0, std::memory_order_relaxed);
      }
    }
    generation_ = 1;
  }
  root_ = Position{};
  for (Cell c = 0; c < kSlots; ++c) {
    const Owner o = state.searchBoard[c];
    if (o != 1 && o != 2) continue;
    const int side = o - 1;
    root_.panels[side].Add(c);
    ++root_.count[side];
    root_.positional += Sign(side) * cellWeight[c];
  }
  root_.tips = TipTerm(root_);
  if (helper_ != nullptr) {
    // The helper is idle between searches; the job's lock publishes this.
    helper_->state_ = state_;
    helper_->killers_ = killers_;
    helper_->root_ = root_;
    helper_->mobilityWeight_ = mobilityWeight_;
    helper_->discWeight_ = discWeight_;
    helper_->nodes_ = 0;
    helper_->generation_ = generation_;
  }
}

template <bool kScored>
bool FastEngine::Play(const Position& from, int side, Cell cell,
                      Position& to) const {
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
        from.positional + Sign(side) * (cellWeight[cell] + 2 * t.weight);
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
    to.tips = (changed & kTables.tipZone).Any() ? TipTerm(to) : from.tips;
  } else {
    to.tips = 0;
  }
  to.count[side] = from.count[side] + turned + 1;
  to.count[side ^ 1] = from.count[side ^ 1] - turned;
  return true;
}

int FastEngine::TipTerm(const Position& p) {
  int term = 0;
  for (int i = 0; i < 6; ++i) {
    if (p.panels[0].Has(tipCells[i]) || p.panels[1].Has(tipCells[i])) continue;
    if (p.panels[0].Has(tipNeighbours[i])) term -= 600;
    else if (p.panels[1].Has(tipNeighbours[i])) term += 600;
  }
  return term;
}

int FastEngine::TerminalScore(const Position& p, int final) const {
  return TerminalScoreOfCounts(p.count[0], p.count[1], final);
}

int FastEngine::StaticScore(const Position& p) const {
  return p.positional + p.tips + discWeight_ * (p.count[1] - p.count[0]);
}

int FastEngine::Evaluate(const Position& p) const {
  const CellSet& first = p.panels[0];
  const CellSet& second = p.panels[1];
  const CellSet counted = Empties(first, second) & kTables.weighted;
  const int m1 = bits::LegalMoves(first, second, counted).Count();
  const int m2 = bits::LegalMoves(second, first, counted).Count();
  return mobilityWeight_ * (m1 - m2) + StaticScore(p);
}

std::uint64_t FastEngine::NodeKey(const Position& p, int side, int passed) {
  // Two independent multiply-and-fold chains over the four words of each
  // player's panels, then a final mix.
  const auto mix = [](std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29);
  };
  std::uint64_t a = 0x243F6A8885A308D3ULL + static_cast<std::uint64_t>(side);
  std::uint64_t b = 0x13198A2E03707344ULL + static_cast<std::uint64_t>(passed);
  for (int l = 0; l < 2; ++l) {
    a = mix(a, bits::Low(p.panels[0].part[l]));
    a = mix(a, bits::High(p.panels[0].part[l]));
    b = mix(b, bits::Low(p.panels[1].part[l]));
    b = mix(b, bits::High(p.panels[1].part[l]));
  }
  std::uint64_t h = a ^ (b * 0xC2B2AE3D27D4EB4FULL);
  h ^= h >> 31;
  h *= 0xFF51AFD7ED558CCDULL;
  return h ^ (h >> 33);
}

void FastEngine::Store(std::uint64_t key, int rem, int alpha, int beta,
                       int best, Cell move, bool near) {
  int lower = best > alpha ? best : -kInfinity;
  int upper = best < beta ? best : kInfinity;
  Slot old;
  if (Lookup(key, old, near)) {
    if (old.rem == rem) {
      lower = std::max(lower, old.lower);
      upper = std::min(upper, old.upper);
    }
  } else if (!near) {
    const std::uint64_t d = table_[key & tableMask_].data.load(std::memory_order_relaxed);
    if ((d >> kGenerationShift) == generation_ &&
        static_cast<int>((d >> kRemShift) & 63) > rem)
      return;  // keep the deeper entry
  }
  const std::uint64_t d =
      PackBound(lower) | PackBound(upper) << kBoundBits |
      static_cast<std::uint64_t>(rem) << kRemShift |
      static_cast<std::uint64_t>(move == kNoCell ? 255 : move) << kMoveShift |
      static_cast<std::uint64_t>(generation_) << kGenerationShift;
  Entry& e = EntryFor(key, near);
  e.data.store(d, std::memory_order_relaxed);
  e.check.store(key ^ d, std::memory_order_relaxed);
}

int FastEngine::ListChildren(const Position& p, int side, CellSet moves,
                             Cell hint, bool solve, Child* children,
                             std::uint8_t* order) const {
  int count = 0;
  const int sign = Sign(side);
  bits::ForEachCell(moves, [&](Cell c) {
    Child& child = children[count];
    child.cell = c;
    if (solve) {
      // Fewest replies first: such lines are narrow and settle quickly.
      // The replies are kept for the child's own node.
      Play<false>(p, side, c, child.pos);
      const Position& q = child.pos;
      const int left = kOnBoardCells - q.count[0] - q.count[1];
      if (left >= kCountReplies) {
        child.replies = left <= kFewEmpty
            ? bits::LegalMovesAmong(q.panels[side ^ 1], q.panels[side],
                                    Empties(q.panels[0], q.panels[1]))
            : bits::LegalMoves(q.panels[side ^ 1], q.panels[side],
                                         Empties(q.panels[0], q.panels[1]));
        // Ties go to the placement leaving the fewest empty cells next to
        // the mover's panels (where later replies lie), then to the
        // heavier cells, which tend to stay.
        const int weight = cellWeight[c];
        child.score = -16 * child.replies.Count() -
                      (Empties(q.panels[0], q.panels[1]) & bits::Neighbours(q.panels[side])).Count() +
                      (weight >= 600 ? 12 : weight >= 100 ? 8 : weight >= 20 ? 4 : 0);
        child.known = true;
      } else {
        child.score = -(Empties(q.panels[0], q.panels[1]) & bits::Neighbours(q.panels[side])).Count();
        child.known = false;
      }
    } else {
      Play<true>(p, side, c, child.pos);
      child.score = sign * StaticScore(child.pos);
    }
    if (c == hint) child.score = INT_MAX;
    // Insertion by score, best first; equal scores keep cell order.
    int j = count++;
    while (j > 0 && children[order[j - 1]].score < child.score) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = static_cast<std::uint8_t>(count - 1);
  });
  return count;
}

int FastEngine::Search(const Position& p, int side, int rem, int passed,
                       int alpha, int beta) {
  CountNode();
  const int sign = Sign(side);
  if (rem == 0) return sign * Evaluate(p);
  // After a pass the node stops at the first value beyond the sentinel, so
  // values up to the sentinel must be told apart from those above it.
  const int floor = passed ? std::min(alpha, kSentinel) : alpha;

  // Only nodes with a placement are remembered, so a remembered value is
  // good before the placements are even listed.
  std::uint64_t key = 0;
  Cell hint = kNoCell;
  if (rem >= 2) {
    key = NodeKey(p, side, passed);
    Slot e;
    if (Lookup(key, e, rem <= kNearDepth)) {
      hint = e.move;
      if (e.rem == rem) {
        if (e.lower >= beta) return e.lower;
        if (e.upper <= floor) return e.upper;
        if (e.lower == e.upper) return e.lower;
      }
    }
  }

  if (rem == 1) return SearchLeaves(p, side, passed, alpha, beta);
  const CellSet& own = p.panels[side];
  const CellSet& opp = p.panels[side ^ 1];
  const CellSet moves = bits::LegalMoves(own, opp, Empties(own, opp));
  if (!moves.Any()) {
    if (passed) return sign * TerminalScore(p, 1);
    return -Search(p, side ^ 1, rem, 1, -beta, -alpha);
  }
  int best = -kSentinel;
  if (best >= beta) return best;

  // Searches one child; true when it settles the node.
  Cell bestMove = kNoCell;
  int searched = 0;
  const auto visit = [&](const Position& q, Cell cell) {
    int v = TerminalScore(q, 0);
    if (v != kNotTerminal) {
      v *= sign;
    } else {
      const int a = std::max(floor, best);
      if (searched == 0) {
        v = -Search(q, side ^ 1, rem - 1, 0, -beta, -a);
      } else {
        v = -Search(q, side ^ 1, rem - 1, 0, -a - 1, -a);
        if (v > a && v < beta) v = -Search(q, side ^ 1, rem - 1, 0, -beta, -a);
      }
    }
    ++searched;
    if (v > best) {
      best = v;
      bestMove = cell;
      if (best >= beta || (passed && best > kSentinel)) return true;
    }
    return false;
  };
  const auto settle = [&]() {
    if (best >= beta && bestMove != kNoCell) killers_[side][rem] = static_cast<std::int16_t>(bestMove);
    Store(key, rem, floor, beta, best, bestMove, rem <= kNearDepth);
    return best;
  };

  // The remembered best placement, or else the one that last refuted a
  // node at this depth, goes first, before the others are even played: it
  // settles most nodes alone.
  const Cell first = hint != kNoCell ? hint : killers_[side][rem];
  CellSet rest = moves;
  if (first != kNoCell && moves.Has(first)) {
    Position q;
    Play<true>(p, side, first, q);
    rest = bits::Without(moves, bits::Single(first));
    if (visit(q, first) || !rest.Any()) return settle();
  }
  Child children[kOnBoardCells];
  std::uint8_t order[kOnBoardCells];
  const int count = ListChildren(p, side, rest, hint, false, children, order);
  if (rem >= kCutoffLookahead) {
    // A child already known to refute this node ends it at once. The
    // entries are fetched together first: each is a likely cache miss.
    std::uint64_t keys[kOnBoardCells];
    for (int k = 0; k < count; ++k) {
      keys[k] = NodeKey(children[order[k]].pos, side ^ 1, 0);
      __builtin_prefetch(&EntryFor(keys[k], rem - 1 <= kNearDepth));
    }
    for (int k = 0; k < count; ++k) {
      const Position& q = children[order[k]].pos;
      if (TerminalScore(q, 0) != kNotTerminal) continue;
      const std::uint64_t ck = keys[k];
      Slot ce;
      if (Lookup(ck, ce, rem - 1 <= kNearDepth) && ce.rem == rem - 1 && -ce.upper >= beta)
        return -ce.upper;
    }
  }
  for (int k = 0; k < count; ++k) {
    const Child& child = children[order[k]];
    if (visit(child.pos, child.cell)) break;
  }
  return settle();
}

int FastEngine::SearchLeaves(const Position& p, int side, int passed,
                             int alpha, int beta) {
  // Every child is a leaf. The placements are found by trying the empty
  // cells next to the opponent's panels, which is cheaper than listing
  // them first when a child often settles the node. A child whose score
  // cannot reach past what is already known gets that ceiling instead of
  // its mobility count: the node's result then stays exact above floor,
  // and an upper bound below.
  const int sign = Sign(side);
  const int floor = passed ? std::min(alpha, kSentinel) : alpha;
  const CellSet candidates =
      Empties(p.panels[0], p.panels[1]) & bits::Neighbours(p.panels[side ^ 1]);
  int best = -kSentinel;
  bool moved = false;
  Position child;
  // Scores one child; true when it settles the node.
  const auto visit = [&](Cell cell) {
    if (!Play<true>(p, side, cell, child)) return false;
    if (!moved) {
      moved = true;
      if (best >= beta) return true;
    }
    CountNode();
    int v = TerminalScore(child, 0);
    if (v != kNotTerminal) {
      v *= sign;
    } else {
      // The mobility term lies between minus the opponent's ceiling and
      // the mover's ceiling; when either end settles the question the
      // count itself is not needed.
      v = sign * StaticScore(child);
      const CellSet counted =
          Empties(child.panels[0], child.panels[1]) & kTables.weighted;
      const int ceiling = v + mobilityWeight_ *
          (counted & bits::Neighbours(child.panels[side ^ 1])).Count();
      int bottom;
      if (ceiling <= std::max(floor, best)) {
        v = ceiling;
      } else if ((bottom = v - mobilityWeight_ *
                     (counted & bits::Neighbours(child.panels[side])).Count()) >= beta) {
        v = bottom;
      } else {
        v = sign * Evaluate(child);
      }
    }
    if (v > best) {
      best = v;
      if (best >= beta || (passed && best > kSentinel)) {
        killers_[side][1] = static_cast<std::int16_t>(cell);
        return true;
      }
    }
    return false;
  };
  // The cell that last settled a node like this one goes first.
  CellSet rest = candidates;
  const Cell killer = killers_[side][1];
  if (killer != kNoCell && candidates.Has(killer)) {
    if (visit(killer)) return best;
    rest = bits::Without(candidates, bits::Single(killer));
  }
  for (int l = 0; l < 2; ++l) {
    for (bits::Word w = rest.part[l]; w != 0; w &= w - 1) {
      if (visit(bits::CellAt(l, bits::LowestBit(w)))) return best;
    }
  }
  if (!moved) {
    if (passed) return sign * TerminalScore(p, 1);
    return -Search(p, side ^ 1, 1, 1, -beta, -alpha);
  }
  return best;
}

int FastEngine::Solve(const Position& p, int side, int passed, int alpha,
                      int beta, const CellSet* known) {
  const int empties = kOnBoardCells - p.count[0] - p.count[1];
  if (empties <= kSmallEndgame) return SolveSmall(p, side, passed, alpha, beta);
  CountNode();
  const int sign = Sign(side);
  const int floor = passed ? std::min(alpha, kSentinel) : alpha;
  const std::uint64_t key = NodeKey(p, side, passed);
  const bool near = empties <= kNearEmpties;
  Cell hint = kNoCell;
  Slot e;
  if (Lookup(key, e, near)) {
    hint = e.move;
    if (e.rem == empties) {
      if (e.lower >= beta) return e.lower;
      if (e.upper <= floor) return e.upper;
      if (e.lower == e.upper) return e.lower;
    }
  }
  const CellSet& own = p.panels[side];
  const CellSet& opp = p.panels[side ^ 1];
  const CellSet moves =
      known != nullptr ? *known
      : empties <= kFewEmpty ? bits::LegalMovesAmong(own, opp, Empties(own, opp))
                           : bits::LegalMoves(own, opp, Empties(own, opp));
  if (!moves.Any()) {
    if (passed) return sign * (p.count[0] - p.count[1]);
    return -Solve(p, side ^ 1, 1, -beta, -alpha);
  }
  int best = -kSentinel;
  if (best >= beta) return best;

  // Searches one child; true when it settles the node.
  Cell bestMove = kNoCell;
  int searched = 0;
  const auto visit = [&](const Position& q, Cell cell, const CellSet* replies) {
    int v;
    if (q.count[0] + q.count[1] >= kOnBoardCells) {
      v = sign * (q.count[0] - q.count[1]);
    } else {
      const int a = std::max(floor, best);
      if (searched == 0) {
        v = -Solve(q, side ^ 1, 0, -beta, -a, replies);
      } else {
        v = -Solve(q, side ^ 1, 0, -a - 1, -a, replies);
        if (v > a && v < beta) v = -Solve(q, side ^ 1, 0, -beta, -a, replies);
      }
    }
    ++searched;
    if (v > best) {
      best = v;
      bestMove = cell;
      if (best >= beta || (passed && best > kSentinel)) return true;
    }
    return false;
  };
  // The remembered best placement goes first, before the others are even
  // listed: it settles most nodes alone.
  CellSet rest = moves;
  if (hint != kNoCell && moves.Has(hint)) {
    Position q;
    Play<false>(p, side, hint, q);
    rest = bits::Without(moves, bits::Single(hint));
    if (visit(q, hint, nullptr) || !rest.Any()) {
      Store(key, empties, floor, beta, best, bestMove, near);
      return best;
    }
  }

  Child children[kOnBoardCells];
  std::uint8_t order[kOnBoardCells];
  const int count = ListChildren(p, side, rest, kNoCell, true, children, order);
  if (empties - 1 > kSmallEndgame) {
    // Each child looks itself up first thing: its entry, a likely cache
    // miss, is fetched now, together with its siblings'.
    std::uint64_t keys[kOnBoardCells];
    for (int k = 0; k < count; ++k) {
      keys[k] = NodeKey(children[order[k]].pos, side ^ 1, 0);
      __builtin_prefetch(&EntryFor(keys[k], empties - 1 <= kNearEmpties));
    }
    if (empties >= kSolveCutoffLookahead) {
      // A child already known to refute this node ends it at once.
      for (int k = 0; k < count; ++k) {
        const Position& q = children[order[k]].pos;
        if (q.count[0] + q.count[1] >= kOnBoardCells) continue;
        Slot ce;
        if (Lookup(keys[k], ce) && ce.rem == empties - 1 && -ce.upper >= beta) {
          return -ce.upper;
        }
      }
    }
  }
  for (int k = 0; k < count; ++k) {
    const Child& child = children[order[k]];
    if (visit(child.pos, child.cell, child.known ? &child.replies : nullptr)) break;
  }
  Store(key, empties, floor, beta, best, bestMove, near);
  return best;
}

int FastEngine::SolveSmall(const Position& p, int side, int passed, int alpha,
                           int beta) {
  // Few empty cells: trying each of them is cheaper than listing the
  // legal ones, and ordering or remembering positions does not pay.
  CountNode();
  const int sign = Sign(side);
  const int floor = passed ? std::min(alpha, kSentinel) : alpha;
  int best = -kSentinel;
  bool moved = false;
  const CellSet empty = Empties(p.panels[0], p.panels[1]);
  const bool last = kOnBoardCells - p.count[0] - p.count[1] == 2;
  Position child;
  for (int l = 0; l < 2; ++l) {
    for (bits::Word w = empty.part[l]; w != 0; w &= w - 1) {
      const Cell c = bits::CellAt(l, bits::LowestBit(w));
      if (!Play<false>(p, side, c, child)) continue;
      moved = true;
      int v;
      if (last) {
        CountNode();
        const CellSet other = bits::Without(empty, bits::Single(c));
        Cell rest = kNoCell;
        bits::ForEachCell(other, [&](Cell r) { rest = r; });
        v = sign * LastMove(child, side ^ 1, rest);
      } else if (child.count[0] + child.count[1] >= kOnBoardCells) {
        v = sign * (child.count[0] - child.count[1]);
      } else {
        v = -SolveSmall(child, side ^ 1, 0, -beta, -std::max(floor, best));
      }
      if (v > best) {
        best = v;
        if (best >= beta || (passed && best > kSentinel)) return best;
      }
    }
  }
  if (!moved) {
    if (passed) return sign * (p.count[0] - p.count[1]);
    return -SolveSmall(p, side ^ 1, 1, -beta, -alpha);
  }
  return best;
}

int FastEngine::LastMove(const Position& p, int side, Cell cell) const {
  // The final panel difference once cell, the one empty cell, is settled:
  // side places there if it can, else the opponent does, else nobody.
  const int difference = p.count[0] - p.count[1];
  for (int mover : {side, side ^ 1}) {
    const int turned = bits::CountFlips(cell, p.panels[mover], p.panels[mover ^ 1]);
    if (turned != 0) return difference + Sign(mover) * (2 * turned + 1);
  }
  return difference;
}

// A root child's loop keeps the reference's exact best and stops at the
// first reply whose value passes the root's best (limit). So a reply's value
// matters exactly only when it beats best: at or below best any bound will
// do; above limit it is the final value and must be exact; in between it is
// exact. One window search settles which, and only a reply above limit is
// searched again, from limit up. search(alpha, beta) is the reply's
// fail-soft value from the replier's side; the result is from this side,
// and is at most best when the reply does not beat it.
template <class SearchReply>
int FastEngine::ReplyValue(int best, int limit, SearchReply&& search) {
  if (best > limit) {
    // The loop stops after this reply whatever it is worth (the root's best
    // lies beyond the sentinel).
    const int r = search(-kInfinity, -best);
    return r >= -best ? best : -r;
  }
  const int r = search(-(limit + 1), -best);
  if (r >= -best) return best;
  if (r > -(limit + 1)) return -r;
  return -search(-kInfinity, r + 1);
}

// A root child's loop, when its starting best is at most limit, ends at
// the first reply worth more than limit and returns that reply's exact
// value. Null-window tests at limit find that reply far sooner than the
// exact values of the replies before it would; kNotTerminal when no reply
// passes limit. search(cell, alpha, beta, exact) plays the reply and
// returns its fail-soft value from the replier's side, or sets exact (from
// this side) and returns anything when the value is known without a search.
template <class SearchReply>
int FastEngine::FirstBeyond(int limit, const CellSet& moves, SearchReply&& search) {
  for (int i = 0; i < state_->rootCount; ++i) {
    const Cell c = state_->rootMoves[i];
    if (!moves.Has(c)) continue;
    int exact = kNotTerminal;
    const int r = search(c, -(limit + 1), -limit, exact);
    if (exact != kNotTerminal) {
      if (exact > limit) return exact;
      continue;
    }
    if (r >= -limit) continue;
    exact = kNotTerminal;
    const int v = -search(c, -kInfinity, r + 1, exact);
    return exact != kNotTerminal ? exact : v;
  }
  return kNotTerminal;
}

int FastEngine::RootChild(const Position& p, int side, int rem, bool solve,
                          int bound) {
  CountNode();
  if (!solve && rem == 0) return Evaluate(p);
  const int sign = Sign(side);
  const CellSet& own = p.panels[side];
  const CellSet& opp = p.panels[side ^ 1];
  const CellSet moves = bits::LegalMoves(own, opp, Empties(own, opp));
  // The solver or the search below this node.
  const auto value = [&](const Position& q, int mover, int depth, int passed,
                         int alpha, int beta, const CellSet* known) {
    return solve ? Solve(q, mover, passed, alpha, beta, known)
                 : Search(q, mover, depth, passed, alpha, beta);
  };
  if (!moves.Any()) return -sign * value(p, side ^ 1, rem, 1, -kInfinity, kInfinity, nullptr);
  // Plays reply c into child; its value from this side when the game ends
  // there or it is a leaf, else kNotTerminal.
  const auto settled = [&](Cell c, Position& child) {
    if (solve) {
      Play<false>(p, side, c, child);
      return child.count[0] + child.count[1] >= kOnBoardCells
                 ? sign * (child.count[0] - child.count[1])
                 : kNotTerminal;
    }
    Play<true>(p, side, c, child);
    const int v = TerminalScore(child, 0);
    if (v != kNotTerminal) return sign * v;
    if (rem > 1) return kNotTerminal;
    CountNode();
    return sign * Evaluate(child);
  };

  // As the reference: every placement in root-list order, stopping once the
  // best passes the root's best. Seen from this side, the reference's
  // comparisons become "greater than".
  const int limit = sign * bound;
  // No reply's value passes the sentinel, so with the root's first bound
  // the loop takes the best of them all: this node's exact value, which
  // any order of search finds.
  if (limit >= kSentinel) return sign * value(p, side, rem, 0, -kInfinity, kInfinity, &moves);
  if (limit >= -kSentinel) {
    // Whether some reply passes limit does not depend on the order either:
    // when none does, the loop again ends with the exact value.
    const int t = value(p, side, rem, 0, limit, limit + 1, &moves);
    if (t <= limit) return sign * value(p, side, rem, 0, -kInfinity, t + 1, &moves);
    const int refuted = FirstBeyond(limit, moves, [&](Cell c, int alpha, int beta, int& exact) {
      Position child;
      exact = settled(c, child);
      if (exact != kNotTerminal) return 0;
      return value(child, side ^ 1, rem - 1, 0, alpha, beta, nullptr);
    });
    if (refuted != kNotTerminal) return sign * refuted;
  }
  int best = -kSentinel;
  for (int i = 0; i < state_->rootCount; ++i) {
    const Cell c = state_->rootMoves[i];
    if (!moves.Has(c)) continue;
    Position child;
    int v = settled(c, child);
    if (v == kNotTerminal) {
      v = ReplyValue(best, limit, [&](int alpha, int beta) {
        return value(child, side ^ 1, rem - 1, 0, alpha, beta, nullptr);
      });
    }
    if (v > best) best = v;
    if (best > limit) break;
  }
  return sign * best;
}

bool FastEngine::ScoreRootChild(int i, int side, int rem, bool solve, int bound,
                                int& value, bool& bounded) {
  Position child;
  if (!Play<true>(root_, side, state_->rootMoves[i], child)) return false;
  value = TerminalScore(child, 0);
  bounded = value == kNotTerminal;
  if (bounded) value = RootChild(child, side ^ 1, rem, solve, bound);
  return true;
}

void FastEngine::RootPass(int side, int n, int rem, bool solve) {
  const int best = side == 0 ? -kSentinel : kSentinel;
  // Shallow passes take too little time to share.
  if (helper_ != nullptr && (solve || rem >= kTogetherDepth))
    return RootPassTogether(side, n, rem, solve, best);
  RootPassAlone(side, n, rem, solve, best);
}

void FastEngine::RootPassAlone(int side, int n, int rem, bool solve, int best) {
  for (int i = 0; i < n; ++i) {
    int v;
    bool bounded;
    if (!ScoreRootChild(i, side, rem, solve, best, v, bounded)) continue;
    state_->rootScores[i] = v;
    if (side == 0 ? v > best : v < best) best = v;
  }
}

// The root placements are claimed one at a time by this thread and the
// helper, each scored against the best known when it is claimed (the
// helper's first one against none: then its score is the placement's exact
// value, which often stands). This thread takes the scores in root-list
// order, as the single loop would: a score whose bound is not the best of
// the placements before it is scored again against that best, unless it is
// at least as good as that best (once the root list is sorted the best
// rarely changes after the first placement, so this is rare but in the
// solver's single pass).
void FastEngine::RootPassTogether(int side, int n, int rem, bool solve, int best) {
  RootJob& job = *job_;
  job.side = side;
  job.n = n;
  job.rem = rem;
  job.solve = solve;
  for (int i = 0; i < n; ++i) job.status[i].store(kPending, std::memory_order_relaxed);
  job.bound.store(best, std::memory_order_relaxed);
  job.next.store(0, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++jobSerial_;
  }
  wake_.notify_one();

  int frontier = 0;
  const auto commit = [&] {
    for (; frontier < n; ++frontier) {
      const int status = job.status[frontier].load(std::memory_order_acquire);
      if (status == kPending) return;
      if (status == kIllegal) continue;
      int v = job.value[frontier];
      // A score at least as good as the best was not cut short by its
      // (weaker) bound: it is the placement's exact value, which the loop
      // would store with this bound too.
      const bool stillGood = side == 0 ? v >= best : v <= best;
      if (status == kBounded && job.usedBound[frontier] != best && !stillGood) {
        bool bounded;
        ScoreRootChild(frontier, side, rem, solve, best, v, bounded);
      }
      state_->rootScores[frontier] = v;
      if (side == 0 ? v > best : v < best) {
        best = v;
        job.bound.store(best, std::memory_order_relaxed);
      }
    }
  };
  WorkOn(job, commit);
  // The helper's last placements; the progress hook keeps being called.
  for (;;) {
    commit();
    std::unique_lock<std::mutex> lock(mutex_);
    if (frontier == n && finishedSerial_ == jobSerial_) break;
    done_.wait_for(lock, std::chrono::milliseconds(2));
    lock.unlock();
    if (progressHook_ != nullptr) progressHook_(progressContext_);
  }
}

template <class AfterEach>
void FastEngine::WorkOn(RootJob& job, AfterEach&& after) {
  for (;;) {
    const int i = job.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.n) return;
    const int bound = job.bound.load(std::memory_order_relaxed);
    int v;
    bool bounded;
    int status = kIllegal;
    if (ScoreRootChild(i, job.side, job.rem, job.solve, bound, v, bounded)) {
      job.value[i] = v;
      job.usedBound[i] = bound;
      status = bounded ? kBounded : kFixed;
    }
    job.status[i].store(status, std::memory_order_release);
    after();
  }
}

void FastEngine::HelperMain() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::uint64_t seen = 0;
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || jobSerial_ != seen; });
    if (quit_) return;
    seen = jobSerial_;
    lock.unlock();
    helper_->WorkOn(*job_, [this] {
      { std::lock_guard<std::mutex> wake(mutex_); }
      done_.notify_one();
    });
    lock.lock();
    finishedSerial_ = seen;
    done_.notify_one();
  }
}

int FastEngine::SolveRoot(int player, SearchState& state) {
  Begin(state);
  const int side = player - 1;
  int n = state.rootCount;
  RootPass(side, n, 0, true);
  n = DropUnscored(state, n);
  if (n == 0) return 0;
  if (side == 0) SortDescending(state, n);
  else SortAscending(state, n);
  return n;
}

int FastEngine::SearchRoot(int player, int level, SearchState& state) {
  Begin(state);
  const int side = player - 1;
  int n = state.rootCount;
  for (int depthLimit = (level % 2 != 0) ? 1 : 2; depthLimit <= level;
       depthLimit += 2) {
    RootPass(side, n, depthLimit - 1, false);
    if (depthLimit <= 2) {
      n = DropUnscored(state, n);
      if (n == 0) return 0;
    }
    if (side == 0) SortDescending(state, n);
    else SortAscending(state, n);
  }
  return n;
}

}  // namespace lumovar
