#include "ai/fast_engine.h"

#include <algorithm>
#include <climits>

#include "ai/weights.h"

namespace lumovar {

using bits::CellSet;

namespace {

// Starting best of a node, and the bound handed on when a side passes.
constexpr int kSentinel = 100100;
// Beyond every score the search can produce.
constexpr int kInfinity = 1 << 20;
constexpr std::int32_t kUnscored = INT32_MAX;
constexpr int kTableBits = 21;

inline int Sign(int side) { return 1 - 2 * side; }

struct Tables {
  std::array<std::uint64_t, kSlots> placeKey[2];
  std::array<std::uint64_t, kSlots> flipKey;
  std::uint64_t sideKey;
  std::uint64_t passedKey;
  CellSet weighted;  // on-board cells whose weight is not 0
  CellSet tips;
};

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

Tables MakeTables() {
  Tables t{};
  std::uint64_t seed = 0x4C756D6F766172ULL;
  for (Cell c = 0; c < kSlots; ++c) {
    t.placeKey[0][c] = SplitMix(seed);
    t.placeKey[1][c] = SplitMix(seed);
    t.flipKey[c] = t.placeKey[0][c] ^ t.placeKey[1][c];
    if (IsOnBoard(c) && cellWeight[c] != 0) t.weighted.Add(c);
  }
  t.sideKey = SplitMix(seed);
  t.passedKey = SplitMix(seed);
  for (Cell tip : tipCells) t.tips.Add(tip);
  return t;
}

// The board's tables and the weights are constants, so this may read them
// while the program starts.
const Tables kTables = MakeTables();

inline CellSet Empties(const CellSet& a, const CellSet& b) {
  return bits::Without(bits::OnBoard(), a | b);
}

}  // namespace

struct FastEngine::Entry {
  std::uint64_t key;
  std::int32_t lower;
  std::int32_t upper;
  std::uint16_t generation;
  std::uint8_t rem;
  std::uint8_t move;  // a cell number, or 255 for none
};

FastEngine::FastEngine()
    : table_(new Entry[std::size_t{1} << kTableBits]()),
      tableMask_((std::uint64_t{1} << kTableBits) - 1) {}

FastEngine::~FastEngine() = default;

void FastEngine::Load(const Board& board) {
  root_ = Position{};
  rootCount_ = 0;
  for (Cell c = 0; c < kSlots; ++c) {
    const Owner o = board[c];
    if (o == 1 || o == 2) {
      const int side = o - 1;
      root_.panels[side].Add(c);
      ++root_.count[side];
      root_.positional += Sign(side) * cellWeight[c];
      root_.hash ^= kTables.placeKey[side][c];
    } else if (o == kEmpty && IsOnBoard(c)) {
      rootMoves_[rootCount_] = c;
      rootScores_[rootCount_] = kUnscored;
      ++rootCount_;
    }
  }
}

bool FastEngine::Play(const Position& from, int side, Cell cell,
                      Position& to) const {
  const CellSet placed = bits::Single(cell);
  const CellSet& own = from.panels[side];
  const CellSet& opp = from.panels[side ^ 1];
  const CellSet flips = bits::Flips(placed, own, opp);
  if (!flips.Any()) return false;
  to.panels[side] = own | flips | placed;
  to.panels[side ^ 1] = bits::Without(opp, flips);
  int turned = 0;
  int weight = 0;
  std::uint64_t hash = from.hash ^ kTables.placeKey[side][cell];
  bits::ForEachCell(flips, [&](Cell c) {
    ++turned;
    weight += cellWeight[c];
    hash ^= kTables.flipKey[c];
  });
  to.count[side] = from.count[side] + turned + 1;
  to.count[side ^ 1] = from.count[side ^ 1] - turned;
  to.positional = from.positional + Sign(side) * (cellWeight[cell] + 2 * weight);
  to.hash = hash;
  return true;
}

int FastEngine::TerminalScore(const Position& p, int final) const {
  const int f = p.count[0];
  const int s = p.count[1];
  if (f + s == kOnBoardCells || final == 1) {
    if (f == s) return 0;
    return f > s ? f - s + kWinBonus : f - s - kWinBonus;
  }
  if (s == 0) return f + kWinBonus;
  if (f == 0) return -kWinBonus - s;
  return kNotTerminal;
}

int FastEngine::Evaluate(const Position& p) const {
  const CellSet& first = p.panels[0];
  const CellSet& second = p.panels[1];
  const CellSet empty = Empties(first, second);
  const CellSet counted = empty & kTables.weighted;
  const int m1 = bits::LegalMoves(first, second, counted).Count();
  const int m2 = bits::LegalMoves(second, first, counted).Count();
  int tipTerm = 0;
  if ((empty & kTables.tips).Any()) {
    for (int i = 0; i < 6; ++i) {
      if (!empty.Has(tipCells[i])) continue;
      if (first.Has(tipNeighbours[i])) tipTerm -= 600;
      else if (second.Has(tipNeighbours[i])) tipTerm += 600;
    }
  }
  return mobilityWeight_ * (m1 - m2) + p.positional + tipTerm +
         discWeight_ * (p.count[1] - p.count[0]);
}

std::uint64_t FastEngine::NodeKey(const Position& p, int side, int passed) {
  return p.hash ^ (side ? kTables.sideKey : 0) ^ (passed ? kTables.passedKey : 0);
}

FastEngine::Entry* FastEngine::Probe(std::uint64_t key) {
  return &table_[key & tableMask_];
}

void FastEngine::Store(Entry* e, std::uint64_t key, int rem, int alpha,
                       int beta, int best, Cell move) {
  int lower = best > alpha ? best : -kInfinity;
  int upper = best < beta ? best : kInfinity;
  if (e->key == key && e->generation == generation_ && e->rem == rem) {
    lower = std::max<int>(lower, e->lower);
    upper = std::min<int>(upper, e->upper);
  } else if (e->generation == generation_ && e->rem > rem && e->key != key) {
    return;  // keep the deeper entry
  }
  e->key = key;
  e->lower = lower;
  e->upper = upper;
  e->generation = generation_;
  e->rem = static_cast<std::uint8_t>(rem);
  e->move = static_cast<std::uint8_t>(move == kNoCell ? 255 : move);
}

int FastEngine::OrderMoves(const Position& p, int side, CellSet moves, int rem,
                           Cell hint, bool solve, MoveScore* list) const {
  int count = 0;
  const int sign = Sign(side);
  bits::ForEachCell(moves, [&](Cell c) {
    int score;
    if (c == hint) {
      score = INT_MAX;
    } else {
      Position child;
      Play(p, side, c, child);
      if (solve) {
        const CellSet empty = Empties(child.panels[0], child.panels[1]);
        const int replies =
            bits::LegalMoves(child.panels[side ^ 1], child.panels[side], empty)
                .Count();
        score = -replies;
      } else {
        score = sign * Evaluate(child);
      }
    }
    (void)rem;
    list[count++] = {c, score};
  });
  // Insertion sort, best first; the lists are short.
  for (int i = 1; i < count; ++i) {
    const MoveScore m = list[i];
    int j = i - 1;
    while (j >= 0 && list[j].score < m.score) {
      list[j + 1] = list[j];
      --j;
    }
    list[j + 1] = m;
  }
  return count;
}

int FastEngine::Search(const Position& p, int side, int rem, int passed,
                       int alpha, int beta) {
  CountNode();
  const int sign = Sign(side);
  if (rem == 0) return sign * Evaluate(p);
  const CellSet& own = p.panels[side];
  const CellSet& opp = p.panels[side ^ 1];
  const CellSet moves = bits::LegalMoves(own, opp, Empties(own, opp));
  if (!moves.Any()) {
    if (passed) return sign * TerminalScore(p, 1);
    return -Search(p, side ^ 1, rem, 1, -beta, -alpha);
  }

  // After a pass the node stops at the first value beyond the sentinel, so
  // values up to the sentinel must be told apart from those above it.
  const int floor = passed ? std::min(alpha, kSentinel) : alpha;
  int best = -kSentinel;
  if (best >= beta) return best;

  if (rem == 1) {
    Position child;
    bits::ForEachCell(moves, [&](Cell c) {
      if (best >= beta || (passed && best > kSentinel)) return;
      Play(p, side, c, child);
      int v = TerminalScore(child, 0);
      if (v != kNotTerminal) {
        v *= sign;
      } else {
        CountNode();
        v = sign * Evaluate(child);
      }
      if (v > best) best = v;
    });
    return best;
  }

  const std::uint64_t key = NodeKey(p, side, passed);
  Entry* e = Probe(key);
  Cell hint = kNoCell;
  if (e->key == key && e->generation == generation_) {
    if (e->move != 255) hint = e->move;
    if (e->rem == rem) {
      if (e->lower >= beta) return e->lower;
      if (e->upper <= floor) return e->upper;
      if (e->lower == e->upper) return e->lower;
    }
  }

  MoveScore list[kOnBoardCells];
  const int count = OrderMoves(p, side, moves, rem, hint, false, list);
  Cell bestMove = kNoCell;
  for (int k = 0; k < count; ++k) {
    const Cell c = list[k].cell;
    Position child;
    Play(p, side, c, child);
    int v = TerminalScore(child, 0);
    if (v != kNotTerminal) {
      v *= sign;
    } else {
      const int a = std::max(floor, best);
      if (k == 0) {
        v = -Search(child, side ^ 1, rem - 1, 0, -beta, -a);
      } else {
        v = -Search(child, side ^ 1, rem - 1, 0, -a - 1, -a);
        if (v > a && v < beta) v = -Search(child, side ^ 1, rem - 1, 0, -beta, -a);
      }
    }
    if (v > best) {
      best = v;
      bestMove = c;
      if (best >= beta || (passed && best > kSentinel)) break;
    }
  }
  Store(e, key, rem, floor, beta, best, bestMove);
  return best;
}

int FastEngine::Solve(const Position& p, int side, int passed, int alpha,
                      int beta) {
  CountNode();
  const int sign = Sign(side);
  const CellSet& own = p.panels[side];
  const CellSet& opp = p.panels[side ^ 1];
  const CellSet moves = bits::LegalMoves(own, opp, Empties(own, opp));
  if (!moves.Any()) {
    if (passed) return sign * (p.count[0] - p.count[1]);
    return -Solve(p, side ^ 1, 1, -beta, -alpha);
  }
  const int floor = passed ? std::min(alpha, kSentinel) : alpha;
  int best = -kSentinel;
  if (best >= beta) return best;
  const int empties = kOnBoardCells - p.count[0] - p.count[1];

  if (empties <= 4) {
    Position child;
    bits::ForEachCell(moves, [&](Cell c) {
      if (best >= beta || (passed && best > kSentinel)) return;
      Play(p, side, c, child);
      int v;
      if (child.count[0] + child.count[1] >= kOnBoardCells) {
        v = sign * (child.count[0] - child.count[1]);
      } else {
        v = -Solve(child, side ^ 1, 0, -beta, -std::max(floor, best));
      }
      if (v > best) best = v;
    });
    return best;
  }

  const std::uint64_t key = NodeKey(p, side, passed);
  Entry* e = Probe(key);
  Cell hint = kNoCell;
  if (e->key == key && e->generation == generation_) {
    if (e->move != 255) hint = e->move;
    if (e->rem == empties) {
      if (e->lower >= beta) return e->lower;
      if (e->upper <= floor) return e->upper;
      if (e->lower == e->upper) return e->lower;
    }
  }

  MoveScore list[kOnBoardCells];
  const int count = OrderMoves(p, side, moves, empties, hint, true, list);
  Cell bestMove = kNoCell;
  for (int k = 0; k < count; ++k) {
    const Cell c = list[k].cell;
    Position child;
    Play(p, side, c, child);
    int v;
    if (child.count[0] + child.count[1] >= kOnBoardCells) {
      v = sign * (child.count[0] - child.count[1]);
    } else {
      const int a = std::max(floor, best);
      if (k == 0) {
        v = -Solve(child, side ^ 1, 0, -beta, -a);
      } else {
        v = -Solve(child, side ^ 1, 0, -a - 1, -a);
        if (v > a && v < beta) v = -Solve(child, side ^ 1, 0, -beta, -a);
      }
    }
    if (v > best) {
      best = v;
      bestMove = c;
      if (best >= beta || (passed && best > kSentinel)) break;
    }
  }
  Store(e, key, empties, floor, beta, best, bestMove);
  return best;
}

int FastEngine::RootChild(const Position& p, int side, int rem, int bound) {
  CountNode();
  if (rem == 0) return Evaluate(p);
  const int sign = Sign(side);
  const CellSet& own = p.panels[side];
  const CellSet& opp = p.panels[side ^ 1];
  const CellSet moves = bits::LegalMoves(own, opp, Empties(own, opp));
  if (!moves.Any())
    return -sign * Search(p, side ^ 1, rem, 1, -kInfinity, kInfinity);

  // As the reference: every placement in root-list order, stopping once the
  // best passes the root's best. Seen from this side, the reference's
  // comparisons become "greater than".
  const int limit = sign * bound;
  int best = -kSentinel;
  bool searched = false;
  for (int i = 0; i < rootCount_; ++i) {
    const Cell c = rootMoves_[i];
    if (!moves.Has(c)) continue;
    Position child;
    Play(p, side, c, child);
    int v = TerminalScore(child, 0);
    if (v != kNotTerminal) {
      v *= sign;
    } else if (rem == 1) {
      CountNode();
      v = sign * Evaluate(child);
    } else {
      // The reply's value matters only when it beats best, and then exactly.
      int r;
      if (searched) {
        r = Search(child, side ^ 1, rem - 1, 0, -best - 1, -best);
        if (r >= -best) continue;
        r = Search(child, side ^ 1, rem - 1, 0, -kInfinity, r + 1);
      } else {
        searched = true;
        r = Search(child, side ^ 1, rem - 1, 0, -kInfinity, -best);
        if (r >= -best) continue;
      }
      v = -r;
    }
    if (v > best) {
      best = v;
      if (best > limit) break;
    }
  }
  return sign * best;
}

int FastEngine::SolveRootChild(const Position& p, int side, int bound) {
  CountNode();
  const int sign = Sign(side);
  const CellSet& own = p.panels[side];
  const CellSet& opp = p.panels[side ^ 1];
  const CellSet moves = bits::LegalMoves(own, opp, Empties(own, opp));
  if (!moves.Any()) return -sign * Solve(p, side ^ 1, 1, -kInfinity, kInfinity);

  const int limit = sign * bound;
  int best = -kSentinel;
  bool searched = false;
  for (int i = 0; i < rootCount_; ++i) {
    const Cell c = rootMoves_[i];
    if (!moves.Has(c)) continue;
    Position child;
    Play(p, side, c, child);
    int v;
    if (child.count[0] + child.count[1] >= kOnBoardCells) {
      v = sign * (child.count[0] - child.count[1]);
    } else {
      int r;
      if (searched) {
        r = Solve(child, side ^ 1, 0, -best - 1, -best);
        if (r >= -best) continue;
        r = Solve(child, side ^ 1, 0, -kInfinity, r + 1);
      } else {
        searched = true;
        r = Solve(child, side ^ 1, 0, -kInfinity, -best);
        if (r >= -best) continue;
      }
      v = -r;
    }
    if (v > best) {
      best = v;
      if (best > limit) break;
    }
  }
  return sign * best;
}

void FastEngine::RootPass(int side, int n, int rem, bool solve) {
  int best = side == 0 ? -kSentinel : kSentinel;
  for (int i = 0; i < n; ++i) {
    Position child;
    if (!Play(root_, side, rootMoves_[i], child)) continue;
    int v = TerminalScore(child, 0);
    if (v == kNotTerminal) {
      v = solve ? SolveRootChild(child, side ^ 1, best)
                : RootChild(child, side ^ 1, rem, best);
    }
    rootScores_[i] = v;
    if (side == 0 ? v > best : v < best) best = v;
  }
}

void FastEngine::SortDescending(int n) {
  for (int i = 1; i < n; ++i) {
    const Cell m = rootMoves_[i];
    const std::int32_t s = rootScores_[i];
    int j = i - 1;
    while (j >= 0 && rootScores_[j] < s) {
      rootMoves_[j + 1] = rootMoves_[j];
      rootScores_[j + 1] = rootScores_[j];
      --j;
    }
    rootMoves_[j + 1] = m;
    rootScores_[j + 1] = s;
  }
}

void FastEngine::SortAscending(int n) {
  for (int i = 1; i < n; ++i) {
    const Cell m = rootMoves_[i];
    const std::int32_t s = rootScores_[i];
    int j = i - 1;
    while (j >= 0 && rootScores_[j] > s) {
      rootMoves_[j + 1] = rootMoves_[j];
      rootScores_[j + 1] = rootScores_[j];
      --j;
    }
    rootMoves_[j + 1] = m;
    rootScores_[j + 1] = s;
  }
}

int FastEngine::Analyse(int player, int level, const Board& board) {
  Load(board);
  nodes_ = 0;
  if (++generation_ == 0) {
    // Entries of a generation that is about to come round again must go.
    std::fill(table_.get(), table_.get() + tableMask_ + 1, Entry{});
    generation_ = 1;
  }
  const int side = player - 1;
  const int panels = root_.count[0] + root_.count[1];
  if (level + panels > 60) {
    mobilityWeight_ = kLateMobilityWeight;
    discWeight_ = kLateDiscWeight;
  } else {
    mobilityWeight_ = kEarlyMobilityWeight;
    discWeight_ = kEarlyDiscWeight;
  }
  int n = rootCount_;
  auto dropUnscored = [&]() {
    SortAscending(n);
    if (n == 0 || rootScores_[0] == kUnscored) return false;
    while (rootScores_[n - 1] == kUnscored) --n;
    return true;
  };
  auto sortBestFirst = [&]() {
    if (side == 0) SortDescending(n);
    else SortAscending(n);
  };

  if (kOnBoardCells - panels <= level + 7) {
    RootPass(side, n, 0, true);
    if (!dropUnscored()) return 0;
    sortBestFirst();
    return n;
  }
  for (int depthLimit = (level & 1) ? 1 : 2; depthLimit <= level; depthLimit += 2) {
    RootPass(side, n, depthLimit - 1, false);
    if (depthLimit <= 2 && !dropUnscored()) return 0;
    sortBestFirst();
  }
  return n;
}

}  // namespace lumovar
