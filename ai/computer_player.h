// Computer levels 1 and up: alpha-beta search to a depth equal to the level,
// deepening in steps of two, and an exact solver for the last empty cells.
// Among equally good placements the choice is random.
//
// Two engines fill the same root list. The reference engine visits, prunes,
// sorts and breaks ties exactly as the game has always done; it defines the
// behaviour and is the oracle for the fast engine (ai/fast_engine.h), which
// reaches the same root list, entry for entry, far sooner. The game uses the
// fast one; both share the search board, weights, sorts and generator.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/fast_engine.h"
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
  // Holds the reference's search state inline and allocates nothing.
  ComputerPlayer() = default;

  // Once, before the first search: the line table, and the fast engine with
  // its transposition table, the only memory the searches use; nothing is
  // allocated afterwards.
  void BuildLineTable();

  // The literal reference search instead of the fast engine (for checking
  // and measuring the fast one).
  void UseReference(bool reference) { reference_ = reference; }

  // Threads of the fast engine (1 to FastEngine::kMaxThreads;
  // FastEngine::DefaultThreads() unless set). With more than one, the
  // engine's node count and the times the progress hook is called vary from
  // run to run; the root list never does.
  void UseThreads(int threads);

  // The placement for player (1 or 2) at level (1..10) on board, which is
  // only read; kNoCell when the player cannot place. Draws from rng only when
  // two or more placements tie for the best score.
  Cell ChooseComputerMove(int player, int level, const Board& board, Rng& rng);

  // Search nodes entered by the last ChooseComputerMove: for the reference,
  // the calls of SearchMax, SearchMin, SolveMax and SolveMin; for the fast
  // engine, its own nodes.
  std::uint64_t nodes() const { return nodes_; }

  // Called about every 4096 node entries during a search, for a window shell
  // that must keep answering the desktop; it must not touch the search.
  void SetProgressHook(void (*hook)(void* context), void* context) {
    progressHook_ = hook;
    progressContext_ = context;
    if (fast_) fast_->SetProgressHook(hook, context);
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
  std::unique_ptr<FastEngine> fast_;
  bool reference_ = false;
  int threads_ = FastEngine::DefaultThreads();
  int depthLimit = 0;
  int rootLength_ = 0;
  std::uint64_t nodes_ = 0;
  Rng* rng_ = nullptr;
  void (*progressHook_)(void*) = nullptr;
  void* progressContext_ = nullptr;
};

}  // namespace lumovar
