// Computer levels 1 and up: alpha-beta search to a depth equal to the level,
// deepening in steps of two, and an exact solver for the last empty cells.
// Among equally good placements the choice is random.
//
// This is the reference engine: it visits, prunes, sorts and breaks ties
// exactly as the game has always done, so that any faster engine can be
// checked against it entry by entry.
#pragma once

#include <cstdint>

#include "ai/random.h"
#include "ai/search_board.h"
#include "board/board.h"

namespace lumovar {

// Starting best of a maximising node and of a minimising one; also the bound
// handed on when a side passes.
constexpr int kMaxNodeStart = -100100;
constexpr int kMinNodeStart = 100100;

class ComputerPlayer {
 public:
  // Holds all search state inline; nothing is allocated afterwards.
  ComputerPlayer() = default;

  // Once, before the first search.
  void BuildLineTable() { state_.BuildLineTable(); }

  // The placement for player (1 or 2) at level (1..10) on board, which is
  // only read; kNoCell when the player cannot place. Draws from rng only when
  // two or more placements tie for the best score.
  Cell ChooseComputerMove(int player, int level, const Board& board, Rng& rng);

  // Search nodes entered by the last ChooseComputerMove.
  std::uint64_t nodes() const { return nodes_; }

  // Called about every 4096 node entries during a search, for a window shell
  // that must keep answering the desktop; it must not touch the search.
  void SetProgressHook(void (*hook)(void* context), void* context) {
    progressHook_ = hook;
    progressContext_ = context;
  }

  // After a search: the root list in its final order. Its first
  // rootLength() entries are the legal placements (0 when there was none).
  const SearchState& state() const { return state_; }
  int rootLength() const { return rootLength_; }

 private:
  int SearchRoot(int player, int level, int n);
  int SolveRoot(int player, int n);
  int SearchMax(int depth, int bound, int passed);
  int SearchMin(int depth, int bound, int passed);
  int SolveMax(int bound, int passed);
  int SolveMin(int bound, int passed);
  void SortDescending(int n);
  void SortAscending(int n);
  int PickAmongBest(int n);
  // After the first pass: sorts ascending and drops the trailing unscored
  // (illegal) entries; returns the new n, 0 when nothing was scored.
  int DropUnscored(int n);
  void EnterNode();

  SearchState state_;
  int depthLimit = 0;
  int rootLength_ = 0;
  std::uint64_t nodes_ = 0;
  Rng* rng_ = nullptr;
  void (*progressHook_)(void*) = nullptr;
  void* progressContext_ = nullptr;
};

}  // namespace lumovar
