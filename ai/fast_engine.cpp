#include "ai/fast_engine.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sched.h>
#include <sys/mman.h>
#endif

#include "ai/evaluate.h"
#include "ai/fast_engine_parts.h"
#include "ai/key_fold.h"
#include "ai/weights.h"

namespace lumovar {

using namespace fast;

namespace fast {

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

}  // namespace fast

namespace {

// 4 MiB: a level-10 search stores far fewer positions than this holds (a
// table eight times as large saved 0.1 % of the nodes), and a table this
// small mostly stays in the processor's cache.
constexpr int kTableBits = 18;
constexpr std::size_t kTableEntries = std::size_t{1} << kTableBits;
// After the shared table, in the same block, each thread's tables: its
// small table, then its table of the solver's last plies, whose one-word
// entries take half an entry of the others each.
constexpr std::size_t kNearEntries = kNearMask + 1;
constexpr std::size_t kLastEntries = kLastMask + 1;
constexpr std::size_t kThreadEntries = kNearEntries + kLastEntries / 2;
constexpr std::size_t kHugePageEntries = (std::size_t{2} << 20) / (2 * sizeof(std::uint64_t));
static_assert(kTableEntries % kHugePageEntries == 0 && kThreadEntries % kHugePageEntries == 0,
              "the block fills whole huge pages");

int ThreadCount(int threads) { return std::clamp(threads, 1, FastEngine::kMaxThreads); }

}  // namespace

int FastEngine::DefaultThreads() {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
#ifdef __linux__
  // The cores this process may run on, where it has been confined to some.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
  return ThreadCount(cores);
}

// Zeroed entries are empty ones, and fresh pages from the system are zero.
// On Linux the large table lies on 2 MiB pages where the system allows
// them: it is probed at random, so with small pages a search's first
// touches took a page fault for every 4 KiB of it, and its probes kept
// missing the address cache.
std::unique_ptr<FastEngine::Entry[], FastEngine::TableMemory> FastEngine::AllocateTable(
    std::size_t entries) {
#ifdef __linux__
  const std::size_t bytes = entries * sizeof(Entry);
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (bytes % kHugePage == 0) {
    void* mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    // Keep the aligned part only: the extra page is split between a head
    // (possibly empty) and a tail.
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::size_t head = aligned - start;
    if (head != 0) munmap(mapped, head);
    munmap(reinterpret_cast<void*>(aligned + bytes), kHugePage - head);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return {reinterpret_cast<Entry*>(aligned), TableMemory{bytes}};
  }
#endif
  void* table = std::calloc(entries, sizeof(Entry));
  if (table == nullptr) throw std::bad_alloc();
  return {static_cast<Entry*>(table), TableMemory{0}};
}

void FastEngine::TableMemory::operator()(Entry* table) const {
#ifdef __linux__
  if (bytes != 0) {
    munmap(table, bytes);
    return;
  }
#endif
  std::free(table);
}

FastEngine::FastEngine(int threads)
    : ownTable_(AllocateTable(kTableEntries +
                              kThreadEntries * static_cast<std::size_t>(ThreadCount(threads)))),
      table_(ownTable_.get()),
      tableMask_(kTableEntries - 1) {
  static_assert(sizeof(Entry) == 2 * sizeof(std::uint64_t), "two last-ply entries to one");
  static_assert(sizeof(Child) <= 128, "a child takes 128 bytes at most");
  static_assert(kSlots <= INT16_MAX, "a cell fits a child's 16 bits");
  // Thread k's tables: its small table, then its table of the last plies.
  const auto near = [&](int k) {
    return table_ + kTableEntries + kThreadEntries * static_cast<std::size_t>(k);
  };
  const auto last = [&](int k) { return reinterpret_cast<std::uint64_t*>(near(k) + kNearEntries); };
  nearTable_ = near(0);
  lastTable_ = last(0);
  threads = ThreadCount(threads);
  if (threads == 1) return;
  job_ = std::make_unique<RootJob>();
  helpers_.reserve(static_cast<std::size_t>(threads - 1));
  for (int k = 1; k < threads; ++k)
    helpers_.emplace_back(new FastEngine(table_, tableMask_, near(k), last(k)));
  helperThreads_.reserve(helpers_.size());
  for (int k = 0; k < threads - 1; ++k)
    helperThreads_.emplace_back([this, k] { HelperMain(k); });
}

FastEngine::FastEngine(Entry* table, std::uint64_t tableMask, Entry* nearTable,
                       std::uint64_t* lastTable)
    : table_(table), nearTable_(nearTable), lastTable_(lastTable), tableMask_(tableMask) {}

FastEngine::~FastEngine() {
  if (helperThreads_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helperThreads_) t.join();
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
    const auto clearNear = [](FastEngine& engine) {
      for (std::uint64_t i = 0; i <= kNearMask; ++i) {
        engine.nearTable_[i].check.store(0, std::memory_order_relaxed);
        engine.nearTable_[i].data.store(0, std::memory_order_relaxed);
      }
    };
    clearNear(*this);
    for (const auto& helper : helpers_) clearNear(*helper);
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
  for (const auto& helper : helpers_) {
    // The helpers are idle between searches; the job's lock publishes this.
    helper->state_ = state_;
    helper->killers_ = killers_;
    helper->root_ = root_;
    helper->mobilityWeight_ = mobilityWeight_;
    helper->discWeight_ = discWeight_;
    helper->nodes_ = 0;
    helper->generation_ = generation_;
  }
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

int FastEngine::Evaluate(const Position& p) const {
  const CellSet& first = p.panels[0];
  const CellSet& second = p.panels[1];
  const CellSet counted = Empties(first, second) & kTables.weighted;
  CellSet moves1, moves2;
  bits::LegalMovesOfBoth(first, second, counted, moves1, moves2);
  const int m1 = moves1.Count();
  const int m2 = moves2.Count();
  return mobilityWeight_ * (m1 - m2) + StaticScore(p);
}

std::uint64_t FastEngine::NodeKey(const Position& p, int side, int passed) {
  // Each pair of words, offset by its own constants, multiplied into 128
  // bits and folded: four independent products, then one more for the mix.
  const CellSet& first = p.panels[0];
  const CellSet& second = p.panels[1];
#if defined(__wasm_simd128__)
  // The four leading folds as two pairs of lanes, each word read whole: the
  // first side's in lane 0, the second side's in lane 1, so that the two
  // pairs xor-ed give both sides' mixes at once.
  using bits::KeyLanes;
  const auto lanes = [](const bits::Word& w) {
    return KeyLanes{bits::Low(w), bits::High(w)};
  };
  const KeyLanes folded =
      bits::FoldHalves(lanes(first.part[0]) ^
                           KeyLanes{0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL},
                       lanes(second.part[0]) ^
                           KeyLanes{0x452821E638D01377ULL, 0xBE5466CF34E90C6CULL}) ^
      bits::FoldHalves(lanes(first.part[1]) ^
                           KeyLanes{0xA4093822299F31D0ULL, 0x082EFA98EC4E6C89ULL},
                       lanes(second.part[1]) ^
                           KeyLanes{0xC0AC29B7C97C50DDULL, 0x3F84D5B5B5470917ULL});
  const std::uint64_t a = folded[0];
  const std::uint64_t b = folded[1];
#else
  using bits::FoldProduct;
  const std::uint64_t a =
      FoldProduct(bits::Low(first.part[0]) ^ 0x243F6A8885A308D3ULL,
                  bits::High(first.part[0]) ^ 0x13198A2E03707344ULL) ^
      FoldProduct(bits::Low(first.part[1]) ^ 0xA4093822299F31D0ULL,
                  bits::High(first.part[1]) ^ 0x082EFA98EC4E6C89ULL);
  const std::uint64_t b =
      FoldProduct(bits::Low(second.part[0]) ^ 0x452821E638D01377ULL,
                  bits::High(second.part[0]) ^ 0xBE5466CF34E90C6CULL) ^
      FoldProduct(bits::Low(second.part[1]) ^ 0xC0AC29B7C97C50DDULL,
                  bits::High(second.part[1]) ^ 0x3F84D5B5B5470917ULL);
#endif
  return bits::FoldProduct(a ^ 0x9216D5D98979FB1BULL ^ static_cast<std::uint64_t>(side),
                           b ^ 0xD1310BA698DFB5ACULL ^ (static_cast<std::uint64_t>(passed) << 1));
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
    child.cell = static_cast<std::int16_t>(c);
    if (solve) {
      // Fewest replies first: such lines are narrow and settle quickly.
      // The replies are kept for the child's own node.
      Play<false>(p, side, c, child.pos);
      const Position& q = child.pos;
      const int left = kOnBoardCells - q.count[0] - q.count[1];
      // The entry, a likely cache miss, is fetched while the other children
      // are worked out: fetched just before it was read, it kept the node
      // waiting.
      child.key = left > kSmallEndgame ? FetchSolved(q, side ^ 1, left) : 0;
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
        // Near the end most nodes must try every placement anyway, and
        // ordering them by any measure cost more than it saved: the
        // remembered best placement alone goes first.
        child.score = 0;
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

}  // namespace lumovar
