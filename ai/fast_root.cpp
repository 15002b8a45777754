// The root loop, a root placement's own loop and the helper threads.
#include <algorithm>
#include <chrono>
#include <thread>
#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#include "ai/computer_player.h"
#include "ai/fast_engine.h"
#include "ai/fast_engine_parts.h"

namespace lumovar {

using namespace fast;

namespace {

// Root passes from this remaining depth on are shared with the helpers.
constexpr int kTogetherDepth = 3;
// How far below a known bound an exact value is first looked for: about
// one heavy cell in the search's scores, four panels in the solver's.
constexpr int Aspiration(bool solve) { return solve ? 8 : 100; }
// How far past the root's best a reply's test reaches. In the solver twice
// the aspiration: in lopsided endgames a passing reply often lies a few
// panels beyond the narrower reach, and then needed a second search.
constexpr int TestReach(bool solve) { return solve ? 16 : 100; }
// A root placement's state in a shared pass.
constexpr int kPending = 0;
constexpr int kIllegal = 1;
constexpr int kBounded = 2;  // scored against the bound it was claimed with
constexpr int kFixed = 3;    // the game ends there: no bound involved

// An offer's best so far, its value and the child's cell, in one word that
// orders by value.
constexpr std::int64_t kBestOffset = std::int64_t{1} << 40;
std::uint64_t PackBest(int value, Cell cell) {
  return static_cast<std::uint64_t>(value + kBestOffset) << 8 |
         static_cast<std::uint64_t>(cell == kNoCell ? 255 : cell);
}
int BestValue(std::uint64_t best) {
  return static_cast<int>(static_cast<std::int64_t>(best >> 8) - kBestOffset);
}
Cell BestCell(std::uint64_t best) {
  const int cell = static_cast<int>(best & 255);
  return cell == 255 ? kNoCell : cell;
}

// Adds delta to a count of waiting threads for as long as it lives: +1 for
// a thread that starts looking for a node to help with, -1 while such a
// thread is busy after all.
class CountedWaiting {
 public:
  CountedWaiting(std::atomic<int>& waiting, int delta) : waiting_(waiting), delta_(delta) {
    waiting_.fetch_add(delta_, std::memory_order_relaxed);
  }
  ~CountedWaiting() { waiting_.fetch_sub(delta_, std::memory_order_relaxed); }
  CountedWaiting(const CountedWaiting&) = delete;
  CountedWaiting& operator=(const CountedWaiting&) = delete;

 private:
  std::atomic<int>& waiting_;
  const int delta_;
};

// Whether v, a root placement's score against bound `used`, is also its
// score against `best`. A score is the value of the first reply (in
// root-list order) that passes the bound, or the placement's exact value
// when none does. For player 1, whose placements are worth more when
// greater, a reply passes a bound when it is worth less. Against a lower
// bound than best, a score is exact when at least best, and then stands;
// against a higher one, a passing reply worth less than best passes best
// too, after replies that passed neither, and an exact score above the
// bound stands as well. Player 2 mirrors this.
bool StillHolds(int side, int used, int best, int v) {
  if (used == best) return true;
  if (side == 0) return used < best ? v >= best : (v < best || v >= used);
  return used > best ? v <= best : (v > best || v <= used);
}

}  // namespace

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

// The exact value of a node whose value is known to be at most top, from
// search(alpha, beta), its fail-soft value: first within a window just
// below top, as a fail-soft bound usually lies close to the value, and
// only when the value is lower from there down.
template <class SearchNode>
int FastEngine::Aspire(int top, bool solve, SearchNode&& search) {
  const int low = top - Aspiration(solve);
  const int v = search(low, top + 1);
  if (v > low && v <= top) return v;
  return search(-kInfinity, std::min(v, top) + 1);
}

// A root child's loop, when its starting best is at most limit, ends at
// the first reply worth more than limit and returns that reply's exact
// value. Narrow tests just past limit find that reply far sooner than the
// exact values of the replies before it would; kNotTerminal when no reply
// passes limit, with ceiling then raised to at least every reply's value.
// search(cell, alpha, beta, exact) plays the reply and returns its
// fail-soft value from the replier's side, or sets exact (from this side)
// and returns anything when the value is known without a search.
template <class SearchReply>
int FastEngine::FirstBeyond(int limit, bool solve, const CellSet& moves, int& ceiling,
                            SearchReply&& search) {
  for (int i = 0; i < state_->rootCount; ++i) {
    const Cell c = state_->rootMoves[i];
    if (!moves.Has(c)) continue;
    int exact = kNotTerminal;
    // The test's window reaches past limit: a reply that passes then
    // mostly comes out exact at once, while one that does not costs about
    // what a null window would.
    const int low = -(limit + 1) - TestReach(solve);
    const int r = search(c, low, -limit, exact);
    if (exact != kNotTerminal) {
      if (exact > limit) return exact;
      ceiling = std::max(ceiling, exact);
      continue;
    }
    if (r >= -limit) {
      ceiling = std::max(ceiling, -r);
      continue;
    }
    if (r > low) return -r;
    exact = kNotTerminal;
    const int v = -Aspire(r, solve, [&](int alpha, int beta) { return search(c, alpha, beta, exact); });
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
    // The replies are tested in root-list order; when none passes limit the
    // loop runs through and ends with the node's exact value, which the
    // tests have bounded. (Asking first whether any reply passes, in the
    // search's own order, cost more than it saved.)
    int ceiling = -kInfinity;
    const int refuted = FirstBeyond(limit, solve, moves, ceiling,
                                    [&](Cell c, int alpha, int beta, int& exact) {
      Position child;
      exact = settled(c, child);
      if (exact != kNotTerminal) return 0;
      return value(child, side ^ 1, rem - 1, 0, alpha, beta, nullptr);
    });
    if (refuted != kNotTerminal) return sign * refuted;
    return sign * Aspire(ceiling, solve, [&](int alpha, int beta) {
      return value(p, side, rem, 0, alpha, beta, &moves);
    });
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
  if (!helpers_.empty() && (solve || rem >= kTogetherDepth))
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
// helpers, each scored against the best known when it is claimed. Until the
// first placement is scored there is none: after an earlier iteration the
// helpers then take that iteration's best as a guess, else the starting
// best (its score then is the placement's exact value, which often stands).
// This thread takes the scores in root-list order, as the single loop
// would, and scores a placement again against the best of the placements
// before it unless its score, got with another bound, is the one that best
// would give too (see StillHolds).
void FastEngine::RootPassTogether(int side, int n, int rem, bool solve, int best) {
  RootJob& job = *job_;
  job.side = side;
  job.n = n;
  job.rem = rem;
  job.solve = solve;
  for (int i = 0; i < n; ++i) job.status[i].store(kPending, std::memory_order_relaxed);
  // The list is sorted by the last iteration's scores, whose best is near
  // this one's; the solver's single pass has no such guess.
  job.firstBound = best;
  job.bound.store(solve ? best : state_->rootScores[0], std::memory_order_relaxed);
  job.lastLegal = -1;
  if (solve) {
    const CellSet& own = root_.panels[side];
    const CellSet& opp = root_.panels[side ^ 1];
    const CellSet legal = bits::LegalMoves(own, opp, Empties(own, opp));
    for (int i = 0; i < n; ++i)
      if (legal.Has(state_->rootMoves[i])) job.lastLegal = i;
  }
  job.next.store(0, std::memory_order_relaxed);
  job.passOver.store(false, std::memory_order_relaxed);
  shared_ = &job;
  for (const auto& helper : helpers_) helper->shared_ = &job;
  KeepHelpersOffCallersCore();
  const int helpers = static_cast<int>(helpers_.size());
  std::uint64_t serial;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    serial = ++jobSerial_;
    finished_ = 0;
    for (int k = 0; k < helpers; ++k)
      job.helperState[k].store(RootJob::HelperState(serial, RootJob::kPassOpen),
                               std::memory_order_relaxed);
  }
  wake_.notify_all();

  int frontier = 0;
  bool waiting = false;  // counted in job.waiting
  const auto commit = [&] {
    for (; frontier < n; ++frontier) {
      const int status = job.status[frontier].load(std::memory_order_acquire);
      if (status == kPending) return;
      if (status == kIllegal) continue;
      int v = job.value[frontier];
      if (status == kBounded && !StillHolds(side, job.usedBound[frontier], best, v)) {
        bool bounded;
        const CountedWaiting busy(job.waiting, waiting ? -1 : 0);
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
  // The helpers' last placements, whose nodes this thread helps with as
  // soon as they are shared out; the progress hook keeps being called.
  waiting = true;
  int helped = 0;  // helpers that came to the pass
  {
    const CountedWaiting looking(job.waiting, 1);
    auto hooked = std::chrono::steady_clock::now();
    for (;;) {
      commit();
      if (frontier == n) {
        // Every placement is scored, so the helpers that came have none
        // left; one that has not come yet (its core may have been asleep)
        // finds the pass closed and leaves it alone.
        for (int k = 0; k < helpers; ++k) {
          std::uint64_t open = RootJob::HelperState(serial, RootJob::kPassOpen);
          if (!job.helperState[k].compare_exchange_strong(
                  open, RootJob::HelperState(serial, RootJob::kPassClosed),
                  std::memory_order_acq_rel))
            ++helped;
        }
        break;
      }
      if (!JoinOffer(job, 0)) std::this_thread::yield();
      if (progressHook_ != nullptr) {
        const auto now = std::chrono::steady_clock::now();
        if (now - hooked >= std::chrono::microseconds(200)) {
          progressHook_(progressContext_);
          hooked = now;
        }
      }
    }
  }
  job.passOver.store(true, std::memory_order_relaxed);
  if (helped != 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == helped; });
  }
  shared_ = nullptr;
  for (const auto& helper : helpers_) helper->shared_ = nullptr;
}

bool FastEngine::JoinOffer(RootJob& job, std::uint64_t after) {
  // The earliest such offer is the nearest the root: the most work.
  Offer* chosen = nullptr;
  std::uint64_t serial = 0;
  for (Offer& o : job.offer) {
    if (o.state.load(std::memory_order_acquire) != Offer::kOpen) continue;
    const std::uint64_t s = o.serial.load(std::memory_order_relaxed);
    if (s > after && (chosen == nullptr || s < serial) &&
        o.next.load(std::memory_order_relaxed) < o.count.load(std::memory_order_relaxed)) {
      chosen = &o;
      serial = s;
    }
  }
  if (chosen == nullptr) return false;
  // The owner closes an offer before it waits for joiners to leave, and a
  // joiner counts itself in before it checks the offer is still open and
  // still the same: so either the owner waits for it or it leaves.
  Offer& o = *chosen;
  o.joiners.fetch_add(1, std::memory_order_seq_cst);
  bool scored = false;
  if (o.state.load(std::memory_order_seq_cst) == Offer::kOpen &&
      o.serial.load(std::memory_order_seq_cst) == serial) {
    const CountedWaiting busy(job.waiting, -1);
    scored = WorkOnOffer(o, job.solve);
  }
  o.joiners.fetch_sub(1, std::memory_order_seq_cst);
  return scored;
}

int FastEngine::ChildValue(const Child& child, int side, int rem, bool solve, int alpha,
                           int beta) {
  const Position& q = child.pos;
  const int sign = Sign(side);
  if (solve) {
    if (q.count[0] + q.count[1] >= kOnBoardCells) return sign * (q.count[0] - q.count[1]);
  } else {
    const int v = TerminalScore(q, 0);
    if (v != kNotTerminal) return sign * v;
  }
  const auto search = [&](int lo, int hi) {
    return solve ? Solve(q, side ^ 1, 0, lo, hi, child.known ? &child.replies : nullptr)
                 : Search(q, side ^ 1, rem - 1, 0, lo, hi);
  };
  // A null window at alpha, and the window up to beta only when the child
  // beats alpha.
  const int v = -search(-alpha - 1, -alpha);
  return v > alpha && v < beta ? -search(-beta, -alpha) : v;
}

bool FastEngine::WorkOnOffer(Offer& o, bool solve) {
  for (bool scored = false;; scored = true) {
    const int k = o.next.fetch_add(1, std::memory_order_relaxed);
    const int count = o.count.load(std::memory_order_relaxed);
    if (k >= count) return scored;
    const Child& child = o.children[k];
    const int a = std::max(o.floor, BestValue(o.best.load(std::memory_order_relaxed)));
    const int v = ChildValue(child, o.side, o.rem, solve, a, o.beta);
    std::uint64_t best = o.best.load(std::memory_order_relaxed);
    while (v > BestValue(best) &&
           !o.best.compare_exchange_weak(best, PackBest(v, child.cell),
                                         std::memory_order_relaxed)) {
    }
    // A child at or past beta settles the node: nothing more is claimed.
    if (v >= o.beta) o.next.store(count, std::memory_order_relaxed);
  }
}

bool FastEngine::ShareChildren(const Child* children, const std::uint8_t* order, int from,
                               int count, int side, int rem, int floor, int beta, int& best,
                               Cell& bestMove) {
  RootJob& job = *shared_;
  Offer* taken = nullptr;
  for (Offer& o : job.offer) {
    int free = Offer::kFree;
    if (o.state.compare_exchange_strong(free, Offer::kFilling, std::memory_order_acquire)) {
      taken = &o;
      break;
    }
  }
  if (taken == nullptr) return false;
  Offer& o = *taken;
  o.side = side;
  o.rem = rem;
  o.floor = floor;
  o.beta = beta;
  o.count.store(count - from, std::memory_order_relaxed);
  for (int k = from; k < count; ++k) o.children[k - from] = children[order[k]];
  o.next.store(0, std::memory_order_relaxed);
  o.best.store(PackBest(best, bestMove), std::memory_order_relaxed);
  const std::uint64_t serial = job.offers.fetch_add(1, std::memory_order_relaxed) + 1;
  o.serial.store(serial, std::memory_order_relaxed);
  o.state.store(Offer::kOpen, std::memory_order_seq_cst);
  WorkOnOffer(o, job.solve);
  o.state.store(Offer::kClosed, std::memory_order_seq_cst);
  // A joiner still inside scores the children it has claimed; meanwhile
  // this thread helps with the nodes it shares out below them.
  if (o.joiners.load(std::memory_order_seq_cst) != 0) {
    const CountedWaiting looking(job.waiting, 1);
    while (o.joiners.load(std::memory_order_seq_cst) != 0) {
      if (!JoinOffer(job, serial)) std::this_thread::yield();
    }
  }
  const std::uint64_t shared = o.best.load(std::memory_order_relaxed);
  best = BestValue(shared);
  bestMove = BestCell(shared);
  o.state.store(Offer::kFree, std::memory_order_release);
  return true;
}

// The best before placement i is at least (for player 1; at most for
// player 2) every exact value among the placements before it, whether
// taken in yet or not: a placement's score is its exact value, or the
// value of a reply that passed its bound, which is no better for the
// replier than the reply the exact value comes from. So a thread that
// claims a placement while the other still scores an earlier one bounds
// it with what has come out exact since, rather than with a bound the
// caller's own loop has left behind (at the start of a solver pass, the
// starting best: the placement's whole exact value). A score is exact
// when no reply passed its bound, or the game ended there.
int FastEngine::WithExactBefore(const RootJob& job, int i, int bound) {
  for (int j = 0; j < i; ++j) {
    const int status = job.status[j].load(std::memory_order_acquire);
    if (status != kBounded && status != kFixed) continue;
    const int v = job.value[j];
    if (status == kBounded) {
      const int used = job.usedBound[j];
      // Past the sentinel a score is cut short whatever it is.
      if (used < -kSentinel || used > kSentinel) continue;
      if (job.side == 0 ? v < used : v > used) continue;
    }
    if (job.side == 0 ? v > bound : v < bound) bound = v;
  }
  return bound;
}

template <class AfterEach>
void FastEngine::WorkOn(RootJob& job, AfterEach&& after) {
  for (;;) {
    const int i = job.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.n) return;
    const int bound = i == 0 ? job.firstBound
                             : WithExactBefore(job, i, job.bound.load(std::memory_order_relaxed));
    int v;
    bool bounded;
    int status = kIllegal;
    lastPlacement_ = i == job.lastLegal;  // -1 outside the solver
    const bool legal = ScoreRootChild(i, job.side, job.rem, job.solve, bound, v, bounded);
    lastPlacement_ = false;
    if (legal) {
      job.value[i] = v;
      job.usedBound[i] = bound;
      status = bounded ? kBounded : kFixed;
    }
    job.status[i].store(status, std::memory_order_release);
    after();
  }
}

// After the cores have idled (as before every computer move of a game),
// the system often woke the helper on the caller's own core, where it
// waited 1 to 4 ms for the caller's time slice: of the bench's 40 endgames,
// a quarter after 20 ms of idling and three quarters after 150 ms, which
// lost most of the helper's share. Kept off the caller's core, it started
// within half a millisecond in every one of them.
void FastEngine::KeepHelpersOffCallersCore() {
#ifdef __linux__
  const int core = sched_getcpu();
  if (core < 0 || core == callersCore_) return;
  callersCore_ = core;
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return;
  CPU_CLR(core, &cores);
  // A caller confined to one core keeps the helpers there as well.
  if (CPU_COUNT(&cores) == 0) return;
  for (std::thread& t : helperThreads_)
    pthread_setaffinity_np(t.native_handle(), sizeof cores, &cores);
#endif
}

void FastEngine::HelperMain(int k) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::uint64_t seen = 0;
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || jobSerial_ != seen; });
    if (quit_) return;
    seen = jobSerial_;
    lock.unlock();
    RootJob& job = *job_;
    FastEngine& helper = *helpers_[k];
    std::uint64_t open = RootJob::HelperState(seen, RootJob::kPassOpen);
    if (!job.helperState[k].compare_exchange_strong(
            open, RootJob::HelperState(seen, RootJob::kHelperIn), std::memory_order_acq_rel)) {
      // The pass ended without this thread, or a newer one has begun.
      lock.lock();
      continue;
    }
    helper.WorkOn(job, [] {});
    // Helps with the others' last placements until the pass is over.
    {
      const CountedWaiting looking(job.waiting, 1);
      while (!job.passOver.load(std::memory_order_relaxed)) {
        if (!helper.JoinOffer(job, 0)) std::this_thread::yield();
      }
    }
    lock.lock();
    ++finished_;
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
