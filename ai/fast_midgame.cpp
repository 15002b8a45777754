// The depth-limited search below a root placement.
#include <algorithm>

#include "ai/fast_engine.h"
#include "ai/fast_engine_parts.h"

namespace lumovar {

using namespace fast;

int FastEngine::Search(const Position& p, int side, int rem, int passed,
                       int alpha, int beta, std::uint64_t knownKey) {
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
    key = knownKey != 0 ? knownKey : NodeKey(p, side, passed);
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
  const CellSet empty = Empties(own, opp);
  // The remembered best placement goes first, before the others are even
  // listed: it settles most nodes alone. Two plies from the leaves, where
  // nodes are many and cheap, the placement that last refuted such a node
  // stands in for it; higher up the static order was the better guess
  // (14 % fewer nodes).
  const Cell first = hint != kNoCell ? hint : rem == 2 ? killers_[side][rem] : kNoCell;
  Position firstChild;
  const bool firstPlays =
      first != kNoCell && empty.Has(first) && Play<true>(p, side, first, firstChild);
  CellSet moves{};
  if (!firstPlays) {
    moves = bits::LegalMoves(own, opp, empty);
    if (!moves.Any()) {
      if (passed) return sign * TerminalScore(p, 1);
      return -Search(p, side ^ 1, rem, 1, -beta, -alpha);
    }
  }
  int best = -kSentinel;
  if (best >= beta) return best;

  // Searches one child; true when it settles the node.
  Cell bestMove = kNoCell;
  int searched = 0;
  const auto visit = [&](const Position& q, Cell cell, std::uint64_t qKey) LUMOVAR_WASM_INLINE {
    int v = TerminalScore(q, 0);
    if (v != kNotTerminal) {
      v *= sign;
    } else {
      const int a = std::max(floor, best);
      if (searched == 0) {
        v = -Search(q, side ^ 1, rem - 1, 0, -beta, -a, qKey);
      } else {
        v = -Search(q, side ^ 1, rem - 1, 0, -a - 1, -a, qKey);
        if (v > a && v < beta) v = -Search(q, side ^ 1, rem - 1, 0, -beta, -a, qKey);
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
    if (rem == 2 && best >= beta && bestMove != kNoCell) killers_[side][rem] = static_cast<std::int16_t>(bestMove);
    Store(key, rem, floor, beta, best, bestMove, rem <= kNearDepth);
    return best;
  };

  // The other placements are listed only when the first does not settle
  // the node.
  CellSet rest = moves;
  if (firstPlays) {
    if (visit(firstChild, first, 0)) return settle();
    rest = bits::Without(bits::LegalMoves(own, opp, empty), bits::Single(first));
    if (!rest.Any()) return settle();
  }
  Child children[kOnBoardCells];
  std::uint8_t order[kOnBoardCells];
  const int count = ListChildren(p, side, rest, hint, false, children, order);
  // The children's keys, when worked out here, go on to their searches.
  const bool keyed = rem >= kCutoffLookahead;
  std::uint64_t keys[kOnBoardCells];
  if (keyed) {
    // A child already known to refute this node ends it at once. The
    // entries are fetched together first: each is a likely cache miss.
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
    // Once the first child has set a bound, an idle thread may take on the
    // rest of a deep node.
    if (searched > 0 && !passed && rem >= kShareDepth && HelpAtHand() &&
        ShareChildren(children, order, k, count, side, rem, floor, beta, best, bestMove))
      break;
    const Child& child = children[order[k]];
    if (visit(child.pos, child.cell, keyed ? keys[k] : 0)) break;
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
  const CellSet& own = p.panels[side];
  const CellSet& opp = p.panels[side ^ 1];
  const CellSet candidates = Empties(own, opp) & bits::Neighbours(opp);
  // A placement only takes the opponent's panels and fills one empty cell,
  // so no child gives the mover more placements than there are weighted
  // candidates here: a ceiling for every child at once, which settles most
  // of them before their panels are even worked out.
  const int reach = mobilityWeight_ * (candidates & kTables.weighted).Count();
  int best = -kSentinel;
  bool moved = false;
  Position child;
  // Scores one child; true when it settles the node. Its panels are only
  // put together when a score needs them.
  const auto visit = [&](Cell cell) LUMOVAR_WASM_INLINE {
    const bits::Turned t = bits::FlipsCounted(cell, own, opp);
    if (t.count == 0) return false;
    if (!moved) {
      moved = true;
      if (best >= beta) return true;
    }
    CountNode();
    CellSet changed = t.panels;
    changed.Add(cell);
    child.count[side] = p.count[side] + t.count + 1;
    child.count[side ^ 1] = p.count[side ^ 1] - t.count;
    child.positional = p.positional + sign * (cellWeight[cell] + 2 * t.weight);
    const bool tipsChange = (changed & kTables.tipZone).Any();
    const auto build = [&]() {
      child.panels[side] = own | changed;
      child.panels[side ^ 1] = bits::Without(opp, t.panels);
    };
    int v = TerminalScore(child, 0);
    if (v != kNotTerminal) {
      v *= sign;
    } else {
      if (tipsChange) {
        build();
        child.tips = TipTerm(child);
      } else {
        child.tips = p.tips;
      }
      v = sign * StaticScore(child);
      // The mobility term lies between minus the opponent's ceiling and
      // the mover's ceiling; when either end settles the question the
      // count itself is not needed.
      const int top = std::max(floor, best);
      if (v + reach <= top) {
        v += reach;
      } else {
        if (!tipsChange) build();
        const CellSet counted =
            Empties(child.panels[0], child.panels[1]) & kTables.weighted;
        const int ceiling = v + mobilityWeight_ *
            (counted & bits::Neighbours(child.panels[side ^ 1])).Count();
        int bottom;
        if (ceiling <= top) {
          v = ceiling;
        } else if ((bottom = v - mobilityWeight_ *
                       (counted & bits::Neighbours(child.panels[side])).Count()) >= beta) {
          v = bottom;
        } else {
          v = sign * Evaluate(child);
        }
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
  // The cell that last settled a node like this one goes first. The
  // candidates stay in two words of their own: a set picked apart by
  // lattice was kept in memory, and the vector loads that read it back
  // waited for the narrower stores that wrote it.
  bits::Word down = candidates.part[bits::kDown];
  bits::Word up = candidates.part[bits::kUp];
  const Cell killer = killers_[side][1];
  if (killer != kNoCell) {
    const bits::Word bit = bits::OneAt(bits::BitOf(killer));
    bits::Word& lattice = bits::LatticeOf(killer) == bits::kUp ? up : down;
    if ((lattice & bit) != 0) {
      if (visit(killer)) return best;
      lattice &= ~bit;
    }
  }
  for (int l = 0; l < 2; ++l) {
    for (bits::Word w = l == bits::kDown ? down : up; w != 0; w &= w - 1) {
      if (visit(bits::CellAt(l, bits::LowestBit(w)))) return best;
    }
  }
  if (!moved) {
    if (passed) return sign * TerminalScore(p, 1);
    return -Search(p, side ^ 1, 1, 1, -beta, -alpha);
  }
  return best;
}

}  // namespace lumovar
