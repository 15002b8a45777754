// The computer player's fast engine. It fills the root list exactly as the
// reference search does (same cells, scores and order after every
// iteration), and gets there in a small fraction of the time.
//
// Why that is possible: every node of the reference search is handed its
// parent's current best as its only bound and returns a fail-soft value.
// Below the root's children a parent uses a child's value only to ask
// "better than my best?", and a better value is never a cut-off one, so it
// is the child's exact value: depth-limited minimax under the leaf scores
// and pass rules, or the exact final difference in the solver. A node that
// passes hands on the sentinel as its bound, and the node after the pass
// stops at the first value beyond it; that rule is kept here as well,
// although such values cannot arise below the root's children (a win by
// more than 100 panels needs at most seven empty cells, which the
// depth-limited search never reaches and the solver's plain differences
// never score).
//
// So the root loop runs here in the reference's order. A root child's loop
// either runs through (no reply passes the root's best) and ends with the
// child's exact value, or stops at the first reply in root-list order that
// passes it, with that reply's exact value. Its replies are therefore walked in
// root-list order, each tested in a narrow window just past the root's best
// (one that passes mostly comes out exact from that test); when none
// passes, the tests bound the child's exact value, which any order of search
// then finds. Below that any exact method serves: principal-variation search
// with a transposition table keyed without the depth (the depth is stored,
// positions fix their own depth within one iteration), move ordering,
// refutations remembered near the leaves, bit boards, bounded leaf scores and,
// near the end, fewest-replies-first ordering and the bounds that panels which
// can no longer turn put on the final difference.
//
// With more than one thread, helper threads score root placements alongside
// the caller's; each score depends only on the position and the root's best
// before it, which the caller checks, so the root list does not depend on
// the timing. A thread with nothing to do, having no placement left to
// claim or waiting for children it shared out, scores children of the
// others' big nodes (ShareChildren), which again yields the values a single
// thread would. Nothing is allocated after construction.
//
// Files: fast_engine.cpp holds the position, its scores and the
// transposition table; fast_root.cpp the root loop, a root placement's own
// loop and the helper threads; fast_midgame.cpp the depth-limited search;
// fast_endgame.cpp the exact solver, with its cell sets in solver_bits.h;
// fast_engine_parts.h what they share.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ai/bitboard.h"
#include "ai/search_board.h"
#include "board/board.h"

namespace lumovar {

class FastEngine {
 public:
  // Allocates the transposition table, the only memory the engine uses
  // beyond itself. With more than one thread (at most kMaxThreads), helper
  // threads with search states of their own share the table and score root
  // placements alongside.
  explicit FastEngine(int threads = DefaultThreads());
  ~FastEngine();
  static constexpr int kMaxThreads = 8;
  // One a core this process may run on, at most kMaxThreads.
  static int DefaultThreads();
  FastEngine(const FastEngine&) = delete;
  FastEngine& operator=(const FastEngine&) = delete;

  // The two entries of the computer player, with the reference's contract:
  // state holds the loaded search board (LoadSearchBoard) and the phase
  // weights; its root list ends up exactly as the reference leaves it, and
  // the result is n, the number of legal placements at its front (0 when
  // there is none). The search board itself is only read.
  int SearchRoot(int player, int level, SearchState& state);
  int SolveRoot(int player, SearchState& state);

  // Nodes this engine entered during the last search (its own count, not
  // the reference's).
  std::uint64_t nodes() const {
    std::uint64_t all = nodes_;
    for (const auto& helper : helpers_) all += helper->nodes_;
    return all;
  }

  // Called about every 4096 nodes during a search.
  void SetProgressHook(void (*hook)(void* context), void* context) {
    progressHook_ = hook;
    progressContext_ = context;
  }

 private:
  struct Position {
    bits::CellSet panels[2];  // player 1, player 2
    int count[2];
    int positional;  // player 1's weights minus player 2's
    int tips;        // the empty-tip term, from player 1's side
  };
  struct Entry;
  // A placement with the position it leads to, in 128 bytes.
  struct Child {
    Position pos;
    bits::CellSet replies;  // the opponent's placements (solver only)
    std::uint64_t key;      // its NodeKey, 0 when not worked out (solver only)
    int score;              // ordering key
    std::int16_t cell;
    bool known;  // replies filled in
  };

  void CountNode() {
    if ((++nodes_ & 4095) == 0 && progressHook_ != nullptr)
      progressHook_(progressContext_);
  }
  void Begin(SearchState& state);
  // Plays side at the empty cell into to; false (and to unspecified) when
  // the placement is illegal. Without kScored only panels and counts are
  // kept, as the solver needs no evaluation.
  template <bool kScored>
  bool Play(const Position& from, int side, Cell cell, Position& to) const;
  static int TipTerm(const Position& p);
  int TerminalScore(const Position& p, int final) const;
  int Evaluate(const Position& p) const;
  // Evaluate without its mobility term.
  int StaticScore(const Position& p) const;

  struct RootJob;
  struct Offer;
  // A helper: same table, its own small tables from the caller's memory,
  // no thread of its own.
  FastEngine(Entry* table, std::uint64_t tableMask, Entry* nearTable,
             std::uint64_t* lastTable);
  void RootPass(int side, int n, int rem, bool solve);
  // Scores root placement i against bound, the root's best so far; false
  // when it is illegal. bounded tells whether the score depends on bound.
  bool ScoreRootChild(int i, int side, int rem, bool solve, int bound,
                      int& value, bool& bounded);
  void RootPassAlone(int side, int n, int rem, bool solve, int best);
  void RootPassTogether(int side, int n, int rem, bool solve, int best);
  template <class AfterEach>
  void WorkOn(RootJob& job, AfterEach&& after);
  // bound, or a better bound for placement i from the placements before it
  // that have come out exact.
  static int WithExactBefore(const RootJob& job, int i, int bound);
  void HelperMain(int k);
  // Keeps the helper threads off the core the calling thread runs on.
  void KeepHelpersOffCallersCore();
  // Whether another thread is looking for a node to help with.
  bool HelpAtHand() const;
  // The rest of a node's loop (no pass), shared with the other threads:
  // children order[from..count) (rem plies deep for the search), each
  // tested against the best so far from floor up and searched again only
  // when it beats that, stopping at beta. As the single loop, it leaves
  // best exact within the window and a bound past it, with bestMove its
  // placement. False, with nothing done, when every offer is taken.
  bool ShareChildren(const Child* children, const std::uint8_t* order, int from, int count,
                     int side, int rem, int floor, int beta, int& best, Cell& bestMove);
  // Scores the offer's children until none is left unclaimed; false when
  // there was none to claim.
  bool WorkOnOffer(Offer& offer, bool solve);
  // A child's value from the side of side, which placed it: exact when
  // above alpha and below beta, else a bound beyond them; first tested
  // with a null window at alpha.
  int ChildValue(const Child& child, int side, int rem, bool solve, int alpha, int beta);
  // Joins the first open offer shared out after serial `after` that has
  // children left, if any; false when there was nothing to score. The
  // caller counts as waiting, except while it scores.
  bool JoinOffer(RootJob& job, std::uint64_t after);
  // A root child's score against bound, the root's best so far: with the
  // solver, or rem plies of search below it.
  int RootChild(const Position& p, int side, int rem, bool solve, int bound);
  template <class SearchReply>
  int ReplyValue(int best, int limit, SearchReply&& search);
  template <class SearchNode>
  int Aspire(int top, bool solve, SearchNode&& search);
  template <class SearchReply>
  int FirstBeyond(int limit, bool solve, const bits::CellSet& moves, int& ceiling,
                  SearchReply&& search);
  // key: the node's key when the caller has worked it out, else 0.
  int Search(const Position& p, int side, int rem, int passed, int alpha,
             int beta, std::uint64_t key = 0);
  int SearchLeaves(const Position& p, int side, int passed, int alpha,
                   int beta);
  // moves: side's legal placements in p when the caller knows them; key:
  // the node's key when the caller has worked it out, else 0.
  int Solve(const Position& p, int side, int passed, int alpha, int beta,
            const bits::CellSet* moves = nullptr, std::uint64_t key = 0);
  template <bool kFew>
  int SolveNode(const Position& p, int side, int passed, int alpha, int beta,
                const bits::CellSet* moves, std::uint64_t key);
  int SolveSmall(const Position& p, int side, int passed, int alpha, int beta);
  // Player 1's final lead with one empty cell left, side to move.
  int LastMove(const Position& p, int side, Cell cell) const;
  // Plays every placement of moves into children, best first for the
  // search; returns their number. In the solver each child with more than
  // kSmallEndgame empty cells gets its key, and its entry is fetched while
  // the others are played.
  int ListChildren(const Position& p, int side, bits::CellSet moves, Cell hint,
                   bool solve, Child* children, std::uint8_t* order) const;

  struct Slot;
  // The remembered bounds of the position with this key, if any.
  // near: the thread's small table for the search's last plies.
  bool Lookup(std::uint64_t key, Slot& slot, bool near = false) const;
  void Store(std::uint64_t key, int rem, int alpha, int beta, int best,
             Cell move, bool near = false);
  Entry& EntryFor(std::uint64_t key, bool near) const;
  // The same for the solver's nodes: those with up to kLastEmpties empty
  // cells in the thread's own table of one-word entries (StoreLast), the
  // others in the shared table.
  bool LookupSolved(std::uint64_t key, int empties, Slot& slot) const;
  const void* SolvedEntryFor(std::uint64_t key, int empties) const;
  // The key of a solver node (mover to move, no pass before it) with its
  // entry fetched ahead of its lookup, a likely cache miss.
  std::uint64_t FetchSolved(const Position& p, int mover, int empties) const;
  bool LookupLast(std::uint64_t key, int empties, Slot& slot) const;
  void StoreLast(std::uint64_t key, int alpha, int beta, int best, Cell move);
  std::uint64_t* LastEntryFor(std::uint64_t key) const;
  static std::uint64_t NodeKey(const Position& p, int side, int passed);

  // Per search.
  SearchState* state_ = nullptr;
  // By side and remaining depth (1 and 2), the last placement that refuted
  // a node.
  std::array<std::array<std::int16_t, 3>, 2> killers_{};
  Position root_{};
  int mobilityWeight_ = 5;
  int discWeight_ = -10;
  std::uint64_t nodes_ = 0;
  // The pass shared with the other threads, while there is one.
  RootJob* shared_ = nullptr;
  // Whether this thread scores the pass's last legal placement in the
  // solver, so that the other threads will have none of their own left.
  bool lastPlacement_ = false;

  // The tables come zeroed from the system, so their pages become resident
  // only as searches first touch them: nothing to wait for at start-up.
  // The shared table and every thread's small tables are one block, which
  // fills whole huge pages: a first search then faults in a few pages, not
  // hundreds.
  struct TableMemory {
    std::size_t bytes;  // 0: from calloc
    void operator()(Entry* table) const;
  };
  static std::unique_ptr<Entry[], TableMemory> AllocateTable(std::size_t entries);
  std::unique_ptr<Entry[], TableMemory> ownTable_;
  Entry* table_ = nullptr;
  Entry* nearTable_ = nullptr;
  std::uint64_t* lastTable_ = nullptr;
  std::uint64_t tableMask_ = 0;
  std::uint16_t generation_ = 0;

  void (*progressHook_)(void*) = nullptr;
  void* progressContext_ = nullptr;

  // The helpers and the pass they share (more than one thread only).
  std::vector<std::unique_ptr<FastEngine>> helpers_;
  std::unique_ptr<RootJob> job_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a new pass, or quit
  std::condition_variable done_;  // a helper finished the pass
  std::uint64_t jobSerial_ = 0;
  int finished_ = 0;  // helpers that finished the pass jobSerial_
  bool quit_ = false;
  int callersCore_ = -1;  // the core the helpers were last kept off
  std::vector<std::thread> helperThreads_;  // last: start after everything they use
};

}  // namespace lumovar
