// The exact solver below a root placement: the final panel difference.
#include <algorithm>

#include "ai/fast_engine.h"
#include "ai/fast_engine_parts.h"
#include "ai/solver_bits.h"

namespace lumovar {

using namespace fast;

namespace {

// How far, in panels, the settled panels' bound may miss a node's window
// for the safe panels to be worked out: beyond it they hardly ever settle
// the node.
constexpr int kSafeReach = 8;

// Panels that can no longer turn bound the final difference: the side to
// move cannot end above the board less twice the opponent's, nor below
// twice its own less the board. True, with the bound in value, when that
// settles a node searched with (floor, beta); the sets are worked out only
// when even all of a side's panels would. With kRefine, a bound that
// misses by at most kSafeReach panels is worked out again from the safe
// panels, which include the settled ones. A node after a pass (passed)
// skips them: the passing node found them, with the window mirrored,
// settling nothing (and a pass at the root child comes with the whole
// window, which they cannot settle).
template <bool kRefine>
__attribute__((always_inline)) inline bool SettledBound(const CellSet& own,
                                                        const CellSet& opp, int ownCount,
                                                        int oppCount, int passed, int floor,
                                                        int beta, int& value) {
  if (passed) return false;
  const bool mayFailLow = kOnBoardCells - 2 * oppCount <= floor;
  const bool mayFailHigh = 2 * ownCount - kOnBoardCells >= beta;
  if (!mayFailLow && !mayFailHigh) return false;
  static const solver::LineReach& reach = solver::Reach();
  const CellSet empty = Empties(own, opp);
  const CellSet exposed = solver::Exposed(reach, empty);
  if (mayFailLow) {
    const CellSet settled = bits::Without(opp, exposed);
    value = kOnBoardCells - 2 * settled.Count();
    if (value <= floor) return true;
    if (kRefine && value - floor <= 2 * kSafeReach) {
      value = kOnBoardCells - 2 * solver::Safe(opp, empty, settled).Count();
      if (value <= floor) return true;
    }
  }
  if (mayFailHigh) {
    const CellSet settled = bits::Without(own, exposed);
    value = 2 * settled.Count() - kOnBoardCells;
    if (value >= beta) return true;
    if (kRefine && beta - value <= 2 * kSafeReach) {
      value = 2 * solver::Safe(own, empty, settled).Count() - kOnBoardCells;
      if (value >= beta) return true;
    }
  }
  return false;
}

}  // namespace

int FastEngine::Solve(const Position& p, int side, int passed, int alpha,
                      int beta, const CellSet* known, std::uint64_t knownKey) {
  const int empties = kOnBoardCells - p.count[0] - p.count[1];
  if (empties <= kSmallEndgame) return SolveSmall(p, side, passed, alpha, beta);
  // Nodes with few empty cells never list their placements, and their
  // frames, without the lists, stay small in the cache. (When beta is at or
  // below the starting best, the first legal placement ends the node; the
  // listing handles that.)
  if (known == nullptr && empties < kCountReplies && beta > -kSentinel)
    return SolveNode<true>(p, side, passed, alpha, beta, known, knownKey);
  return SolveNode<false>(p, side, passed, alpha, beta, known, knownKey);
}

template <bool kFew>
int FastEngine::SolveNode(const Position& p, int side, int passed, int alpha, int beta,
                          const CellSet* known, std::uint64_t knownKey) {
  const int empties = kOnBoardCells - p.count[0] - p.count[1];
  CountNode();
  const int sign = Sign(side);
  const int floor = passed ? std::min(alpha, kSentinel) : alpha;
  const std::uint64_t key = knownKey != 0 ? knownKey : NodeKey(p, side, passed);
  // Every store of this node, in the table LookupSolved reads.
  const bool last = empties <= kLastEmpties;
  const auto remember = [&](int v, Cell move) {
    if (last) {
      StoreLast(key, floor, beta, v, move);
    } else {
      Store(key, empties, floor, beta, v, move);
    }
  };
  // A pass is remembered like any node: found again, it is settled here,
  // without the placements tried in vain and the node after it.
  const auto pass = [&] {
    const int v = passed ? sign * (p.count[0] - p.count[1])
                         : -Solve(p, side ^ 1, 1, -beta, -alpha);
    remember(v, kNoCell);
    return v;
  };
  // The remembered bounds come first: they settle most nodes that reach
  // this far (passes above all), and then the settled panels need not be
  // worked out.
  Cell hint = kNoCell;
  Slot e;
  if (LookupSolved(key, empties, e)) {
    hint = e.move;
    if (e.rem == empties) {
      if (e.lower >= beta) return e.lower;
      if (e.upper <= floor) return e.upper;
      if (e.lower == e.upper) return e.lower;
    }
  }
  const CellSet& own = p.panels[side];
  const CellSet& opp = p.panels[side ^ 1];
  int settled;
  if (SettledBound<true>(own, opp, p.count[side], p.count[side ^ 1], passed, floor, beta,
                         settled))
    return settled;
  int best = -kSentinel;

  // Searches one child; true when it settles the node.
  Cell bestMove = kNoCell;
  int searched = 0;
  const auto visit = [&](const Position& q, Cell cell, const CellSet* replies,
                         std::uint64_t childKey) LUMOVAR_WASM_INLINE {
    int v;
    if (q.count[0] + q.count[1] >= kOnBoardCells) {
      v = sign * (q.count[0] - q.count[1]);
    } else {
      const int a = std::max(floor, best);
      if (searched == 0) {
        v = -Solve(q, side ^ 1, 0, -beta, -a, replies, childKey);
      } else {
        v = -Solve(q, side ^ 1, 0, -a - 1, -a, replies, childKey);
        if (v > a && v < beta) v = -Solve(q, side ^ 1, 0, -beta, -a, replies, childKey);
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

  // Few empty cells (see Solve), taken in cell order after the remembered
  // best: playing each one settles whether it is legal, so nothing is
  // listed first. The code after this block is then never reached.
  if constexpr (kFew) {
    const CellSet empty = Empties(own, opp);
    Position q;
    bool settles = hint != kNoCell && empty.Has(hint) && Play<false>(p, side, hint, q) &&
                   visit(q, hint, nullptr, 0);
    // Only cells next to an opponent's panel can turn anything.
    CellSet rest = empty & bits::Neighbours(opp);
    if (hint != kNoCell) rest = bits::Without(rest, bits::Single(hint));
    if (!settles && empties - 1 > kSmallEndgame) {
      // Each child looks itself up first thing: the others are all played
      // and their entries fetched before the first is searched, so that
      // the fetches overlap (4 % faster in the slowest endgames).
      Position children[kCountReplies];
      Cell cells[kCountReplies];
      std::uint64_t keys[kCountReplies];
      int count = 0;
      for (int l = 0; l < 2; ++l) {
        for (bits::Word w = rest.part[l]; w != 0; w &= w - 1) {
          const Cell c = bits::CellAt(l, bits::LowestBit(w));
          if (!Play<false>(p, side, c, children[count])) continue;
          cells[count] = c;
          keys[count] = FetchSolved(children[count], side ^ 1, empties - 1);
          ++count;
        }
      }
      for (int k = 0; k < count && !settles; ++k)
        settles = visit(children[k], cells[k], nullptr, keys[k]);
    } else if (!settles) {
      for (int l = 0; l < 2 && !settles; ++l) {
        for (bits::Word w = rest.part[l]; w != 0 && !settles; w &= w - 1) {
          const Cell c = bits::CellAt(l, bits::LowestBit(w));
          if (Play<false>(p, side, c, q)) settles = visit(q, c, nullptr, 0);
        }
      }
    }
    if (searched == 0) return pass();
    remember(best, bestMove);
    return best;
  }

  const CellSet moves =
      known != nullptr ? *known
      : empties <= kFewEmpty ? bits::LegalMovesAmong(own, opp, Empties(own, opp))
                           : bits::LegalMoves(own, opp, Empties(own, opp));
  if (!moves.Any()) return pass();
  if (best >= beta) return best;

  // The remembered best placement goes first, before the others are even
  // listed: it settles most nodes alone.
  CellSet rest = moves;
  if (hint != kNoCell && moves.Has(hint)) {
    Position q;
    Play<false>(p, side, hint, q);
    rest = bits::Without(moves, bits::Single(hint));
    if (visit(q, hint, nullptr, 0) || !rest.Any()) {
      remember(best, bestMove);
      return best;
    }
  }

  Child children[kOnBoardCells];
  std::uint8_t order[kOnBoardCells];
  const int count = ListChildren(p, side, rest, kNoCell, true, children, order);
  // Each child looks itself up first thing, with the key the listing
  // worked out (and its entry fetched).
  if (empties >= kSolveCutoffLookahead) {
    // A child already known to refute this node ends it at once.
    for (int k = 0; k < count; ++k) {
      const Child& child = children[order[k]];
      if (child.pos.count[0] + child.pos.count[1] >= kOnBoardCells) continue;
      Slot ce;
      if (Lookup(child.key, ce) && ce.rem == empties - 1 && -ce.upper >= beta) {
        return -ce.upper;
      }
    }
  }
  // Once the first child has set a bound, an idle thread may take on the
  // rest of a big node. The node of the pass's last legal placement
  // itself, searched for more than a null window's answer, shares all its
  // children from the start: the other threads will have nothing else to
  // do, and the first child's value is often not the best.
  const bool shareable = !passed && empties >= kShareEmpties && shared_ != nullptr;
  const bool shareAtOnce = shareable && lastPlacement_ && beta - floor > 1 &&
                           empties == kOnBoardCells - root_.count[0] - root_.count[1] - 1;
  for (int k = 0; k < count; ++k) {
    if (shareable && (searched > 0 ? HelpAtHand() : shareAtOnce) &&
        ShareChildren(children, order, k, count, side, 0, floor, beta, best, bestMove))
      break;
    const Child& child = children[order[k]];
    if (visit(child.pos, child.cell, child.known ? &child.replies : nullptr, child.key))
      break;
  }
  remember(best, bestMove);
  return best;
}

int FastEngine::SolveSmall(const Position& p, int side, int passed, int alpha,
                           int beta) {
  // Few empty cells: trying each of them is cheaper than listing the
  // legal ones, and ordering or remembering positions does not pay.
  CountNode();
  const int sign = Sign(side);
  const int floor = passed ? std::min(alpha, kSentinel) : alpha;
  int settled;
  if (SettledBound<false>(p.panels[side], p.panels[side ^ 1], p.count[side],
                          p.count[side ^ 1], passed, floor, beta, settled))
    return settled;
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

}  // namespace lumovar
