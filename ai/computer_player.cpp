/*
 * Picks the computer's placement, either by a depth-limited search or, near the end, by solving
 * the game exactly. ChooseComputerMove loads the board into state_, sets the evaluation weights
 * and hands the work to the fast engine or to the recursive searches here. Both routes leave
 * scored root moves in state_, best first, and PickAmongBest draws from the leading ties. The
 * recursive functions share that one board, so each placement is undone before the next is tried.
 * Scores are from player 1's side throughout: player 1 maximises, player 2 minimises.
 */
#include "ai/computer_player.h"

#include "ai/evaluate.h"
#include "ai/weights.h"

namespace lumovar {

void ComputerPlayer::BuildLineTable() {
  state_.BuildLineTable();
  // A repeated call keeps the existing engine and its state.
  if (!fast_) {
    fast_ = std::make_unique<FastEngine>(threads_);
    fast_->SetProgressHook(progressHook_, progressContext_);
  }
}

void ComputerPlayer::UseThreads(int threads) {
  // Before BuildLineTable this only records the count, which the engine gets when it is made.
  threads_ = threads;
  if (fast_) {
    fast_.reset();  // its table goes before the next one is made
    fast_ = std::make_unique<FastEngine>(threads_);
    // The new engine knows nothing of the hook given to the old one, so it is passed on again.
    fast_->SetProgressHook(progressHook_, progressContext_);
  }
}

Cell ComputerPlayer::ChooseComputerMove(int player, int level,
                                        const Board& board, Rng& rng) {
  // Borrowed from the caller: PickAmongBest draws from it before this call returns.
  rng_ = &rng;
  nodes_ = 0;
  rootLength_ = 0;
  const int n = state_.LoadSearchBoard(board);
  const int panels = state_.firstCount + state_.secondCount;
  // At level 5 the late weights apply from 56 panels on, since 5 + 56 = 61 is the first sum above
  // 60.
  if (level + panels > 60) {
    state_.mobilityWeight = kLateMobilityWeight;
    state_.discWeight = kLateDiscWeight;
  } else {
    state_.mobilityWeight = kEarlyMobilityWeight;
    state_.discWeight = kEarlyDiscWeight;
  }
  const int empty = kOnBoardCells - panels;
  // Level 5 solves exactly from 12 empty cells down; with 13 it still searches to a limited depth.
  if (reference_ || !fast_) {
    if (empty <= level + 7) return SolveRoot(player, n);
    return SearchRoot(player, level, n);
  }
  rootLength_ = empty <= level + 7 ? fast_->SolveRoot(player, state_)
                                   : fast_->SearchRoot(player, level, state_);
  nodes_ = fast_->nodes();
  // PickAmongBest reads the first root move unconditionally, so an empty list has to return here.
  if (rootLength_ == 0) return kNoCell;
  return PickAmongBest(rootLength_);
}

void ComputerPlayer::EnterNode() {
  ++nodes_;
  // The mask lets the hook run once in 4096 nodes, which keeps its cost out of the search.
  if ((nodes_ & 4095) == 0 && progressHook_ != nullptr)
    progressHook_(progressContext_);
}

int ComputerPlayer::SearchRoot(int player, int level, int n) {
  SearchState& s = state_;
  // Depth grows by two per pass, keeping the level's parity: level 5 searches 1, 3, 5 and level 8
  // searches 2, 4, 6, 8. Barring passes and early ends, the same side is then to move at the
  // leaves of each pass.
  depthLimit = (level % 2 != 0) ? 1 : 2;
  bool firstPass = true;
  while (depthLimit <= level) {
    int best = player == 1 ? kMaxNodeStart : kMinNodeStart;
    for (int i = 0; i < n; ++i) {
      const Cell c = s.rootMoves[i];
      if (s.searchBoard[c] != kEmpty) continue;
      const std::int16_t first = s.firstCount, second = s.secondCount;
      FlipBuffer flips;
      const int turned = player == 1 ? s.PlaceForFirst(c, flips)
                                     : s.PlaceForSecond(c, flips);
      if (turned == 0) continue;
      int v = TerminalScore(s, 0);
      if (v == kNotTerminal)
        v = player == 1 ? SearchMin(1, best, 0) : SearchMax(1, best, 0);
      s.rootScores[i] = v;
      // Undoes the placement: the counts come from the saved copies, the turned panels go back to
      // the opponent (3 - player swaps 1 and 2), and a zero entry ends the flip list.
      s.firstCount = first;
      s.secondCount = second;
      for (int k = 0; flips[k] != 0; ++k) s.searchBoard[flips[k]] = 3 - player;
      s.searchBoard[c] = kEmpty;
      // The root never stops early: every placement gets a score.
      if (player == 1 ? v > best : v < best) best = v;
    }
    if (firstPass) {
      firstPass = false;
      // Cells without a score were not legal placements, so later passes skip them at the root.
      // Inner nodes still loop up to rootCount, as such a cell can become playable deeper down.
      n = DropUnscored(n);
      if (n == 0) return kNoCell;
    }
    // Best first serves twice: the next pass meets strong moves early and prunes more, and
    // PickAmongBest expects the ties at the front.
    if (player == 1) {
      SortDescending(n);
    } else {
      SortAscending(n);
    }
    depthLimit += 2;
  }
  rootLength_ = n;
  return PickAmongBest(n);
}

int ComputerPlayer::SolveRoot(int player, int n) {
  SearchState& s = state_;
  // One full-depth pass is enough here, so there is no deepening and no reordering between passes.
  int best = player == 1 ? kMaxNodeStart : kMinNodeStart;
  for (int i = 0; i < n; ++i) {
    const Cell c = s.rootMoves[i];
    if (s.searchBoard[c] != kEmpty) continue;
    const std::int16_t first = s.firstCount, second = s.secondCount;
    FlipBuffer flips;
    const int turned = player == 1 ? s.PlaceForFirst(c, flips)
                                   : s.PlaceForSecond(c, flips);
    if (turned == 0) continue;
    // A placement that ends the game at once keeps TerminalScore's bonus.
    int v = TerminalScore(s, 0);
    if (v == kNotTerminal)
      v = player == 1 ? SolveMin(best, 0) : SolveMax(best, 0);
    s.rootScores[i] = v;
    s.firstCount = first;
    s.secondCount = second;
    for (int k = 0; flips[k] != 0; ++k) s.searchBoard[flips[k]] = 3 - player;
    s.searchBoard[c] = kEmpty;
    if (player == 1 ? v > best : v < best) best = v;
  }
  n = DropUnscored(n);
  if (n == 0) return kNoCell;
  if (player == 1) {
    SortDescending(n);
  } else {
    SortAscending(n);
  }
  rootLength_ = n;
  return PickAmongBest(n);
}

int ComputerPlayer::DropUnscored(int n) { return lumovar::DropUnscored(state_, n); }

// Every node walks the whole root list in its current order, so the root's
// reordering orders the inner nodes too. Each node receives its parent's
// current best as its bound and prunes only against it, strictly.

int ComputerPlayer::SearchMax(int depth, int bound, int passed) {
  EnterNode();
  SearchState& s = state_;
  // A pass keeps the depth, which was below the limit, so the node after a pass always looks for
  // placements before anything is evaluated.
  if (depth == depthLimit) return Evaluate(s);
  int best = kMaxNodeStart;
  bool moved = false;  // scores may exceed the sentinel, so it proves nothing
  for (int i = 0; i < s.rootCount; ++i) {
    const Cell c = s.rootMoves[i];
    if (s.searchBoard[c] != kEmpty) continue;
    const std::int16_t first = s.firstCount, second = s.secondCount;
    FlipBuffer flips;
    if (s.PlaceForFirst(c, flips) == 0) continue;
    moved = true;
    int v = TerminalScore(s, 0);
    if (v == kNotTerminal) v = SearchMin(depth + 1, best, 0);
    s.firstCount = first;
    s.secondCount = second;
    for (int k = 0; flips[k] != 0; ++k) s.searchBoard[flips[k]] = 2;
    s.searchBoard[c] = kEmpty;
    if (v > best) best = v;
    // Player 2 above already has a reply worth bound, so a larger value here cannot matter. The
    // strict test keeps ties honest: a cut branch returns a value beyond the bound, so a root
    // score equal to the best is exact and may be drawn by PickAmongBest.
    if (best > bound) break;
  }
  if (!moved) {
    // The other side has just passed too, so the game is over.
    if (passed == 1) return TerminalScore(s, 1);
    // Player 1 passes; a pass does not use up a ply.
    return SearchMin(depth, kMaxNodeStart, 1);
  }
  return best;
}

int ComputerPlayer::SearchMin(int depth, int bound, int passed) {
  EnterNode();
  SearchState& s = state_;
  if (depth == depthLimit) return Evaluate(s);
  int best = kMinNodeStart;
  bool moved = false;
  for (int i = 0; i < s.rootCount; ++i) {
    const Cell c = s.rootMoves[i];
    if (s.searchBoard[c] != kEmpty) continue;
    const std::int16_t first = s.firstCount, second = s.secondCount;
    FlipBuffer flips;
    if (s.PlaceForSecond(c, flips) == 0) continue;
    moved = true;
    int v = TerminalScore(s, 0);
    if (v == kNotTerminal) v = SearchMax(depth + 1, best, 0);
    s.firstCount = first;
    s.secondCount = second;
    for (int k = 0; flips[k] != 0; ++k) s.searchBoard[flips[k]] = 1;
    s.searchBoard[c] = kEmpty;
    if (v < best) best = v;
    // Mirrors SearchMax: with bound 12 the node stops at 11 but goes on at 12.
    if (best < bound) break;
  }
  if (!moved) {
    if (passed == 1) return TerminalScore(s, 1);
    return SearchMax(depth, kMinNodeStart, 1);
  }
  return best;
}

// The exact endgame: no depth limit, and a finished game scores its plain
// panel difference, without the win bonus.

int ComputerPlayer::SolveMax(int bound, int passed) {
  EnterNode();
  SearchState& s = state_;
  int best = kMaxNodeStart;
  bool moved = false;
  for (int i = 0; i < s.rootCount; ++i) {
    const Cell c = s.rootMoves[i];
    if (s.searchBoard[c] != kEmpty) continue;
    const std::int16_t first = s.firstCount, second = s.secondCount;
    FlipBuffer flips;
    if (s.PlaceForFirst(c, flips) == 0) continue;
    moved = true;
    int v;
    // Only a full board is caught here. If a side loses its last panel, both sides find no
    // placement, and the second pass returns the difference: 70 panels to 0 scores 70, with empty
    // cells not counted.
    if (s.firstCount + s.secondCount >= kOnBoardCells) {
      v = s.firstCount - s.secondCount;
    } else {
      v = SolveMin(best, 0);
    }
    s.firstCount = first;
    s.secondCount = second;
    for (int k = 0; flips[k] != 0; ++k) s.searchBoard[flips[k]] = 2;
    s.searchBoard[c] = kEmpty;
    if (v > best) best = v;
    if (best > bound) break;
  }
  if (!moved) {
    if (passed == 1) return s.firstCount - s.secondCount;
    // Nothing was placed, so best is still its start value and that is the bound handed on. A
    // placement in reply resets passed to 0.
    return SolveMin(kMaxNodeStart, 1);
  }
  return best;
}

int ComputerPlayer::SolveMin(int bound, int passed) {
  EnterNode();
  SearchState& s = state_;
  int best = kMinNodeStart;
  bool moved = false;
  for (int i = 0; i < s.rootCount; ++i) {
    const Cell c = s.rootMoves[i];
    if (s.searchBoard[c] != kEmpty) continue;
    const std::int16_t first = s.firstCount, second = s.secondCount;
    FlipBuffer flips;
    if (s.PlaceForSecond(c, flips) == 0) continue;
    moved = true;
    int v;
    if (s.firstCount + s.secondCount >= kOnBoardCells) {
      v = s.firstCount - s.secondCount;
    } else {
      v = SolveMax(best, 0);
    }
    s.firstCount = first;
    s.secondCount = second;
    for (int k = 0; flips[k] != 0; ++k) s.searchBoard[flips[k]] = 1;
    s.searchBoard[c] = kEmpty;
    if (v < best) best = v;
    // The result is still player 1's panels minus player 2's, so no sign changes between SolveMin
    // and SolveMax.
    if (best < bound) break;
  }
  if (!moved) {
    if (passed == 1) return s.firstCount - s.secondCount;
    return SolveMax(kMinNodeStart, 1);
  }
  return best;
}

void ComputerPlayer::SortDescending(int n) { lumovar::SortDescending(state_, n); }
void ComputerPlayer::SortAscending(int n) { lumovar::SortAscending(state_, n); }

int ComputerPlayer::PickAmongBest(int n) {
  const SearchState& s = state_;
  // Needs a sorted list with at least one move. Scores 7, 7, 5 give k = 2, and the draw is between
  // the first two.
  int k = 1;
  while (k < n && s.rootScores[k] == s.rootScores[0]) ++k;
  // The generator advances only when there is a tie to break.
  if (k >= 2) return s.rootMoves[rng_->Next() % k];
  return s.rootMoves[0];
}

}  // namespace lumovar
