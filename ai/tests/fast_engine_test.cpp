// The fast engine against the literal reference search: the same root list
// (cells, scores, order), the same tied best and the same choice for the
// same seed, on positions from every stage of random games, lopsided
// positions, passes and positions without a legal placement.
#include "fast_engine_test.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#ifdef __linux__
#include <sched.h>
#endif

#include "ai/bitboard.h"
#include "ai/fast_engine.h"
#include "ai/key_fold.h"
#include "ai/weights.h"
#include "board/notation.h"
#include "board/rules.h"

namespace lumovar {
namespace {

using bits::CellSet;

using testing::CellsOf;

TEST(CellSet, StepsFollowTheDirectionTable) {
  const auto step = [](int d, const CellSet& s) {
    switch (d) {
      case 0: return bits::Step<0>(s);
      case 1: return bits::Step<1>(s);
      case 2: return bits::Step<2>(s);
      case 3: return bits::Step<3>(s);
      case 4: return bits::Step<4>(s);
      default: return bits::Step<5>(s);
    }
  };
  int cells = 0;
  for (Cell c = 0; c < kSlots; ++c) {
    if (!IsOnBoard(c)) continue;
    ++cells;
    EXPECT_EQ(bits::CellAt(bits::LatticeOf(c), bits::LatticeBit(c)), c);
    for (int d = 0; d < kDirections; ++d) {
      const CellSet moved = step(d, bits::Single(c)) & bits::OnBoard();
      const Cell next = StepFrom(c, d);
      EXPECT_EQ(moved, IsOnBoard(next) ? bits::Single(next) : CellSet{})
          << "cell " << c << " direction " << d;
    }
  }
  EXPECT_EQ(cells, kOnBoardCells);
  EXPECT_EQ(bits::OnBoard().Count(), kOnBoardCells);
}

TEST(CellSet, CountsEveryCellOnce) {
  // Sets of every size, with cells in all four 64-bit words.
  std::mt19937 gen(11);
  std::vector<Cell> cells;
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) cells.push_back(c);
  for (int round = 0; round < 400; ++round) {
    std::shuffle(cells.begin(), cells.end(), gen);
    const int size = round % (kOnBoardCells + 1);
    CellSet s{};
    for (int i = 0; i < size; ++i) s.Add(cells[i]);
    ASSERT_EQ(s.Count(), size) << "round " << round;
  }
}

TEST(KeyFold, LanesFoldLikeTheWideProduct) {
  // Words with carries through every 32-bit half: random ones, and ones
  // with all or none of a half's bits set.
  std::mt19937_64 gen(5);
  const std::uint64_t edges[] = {0, 1, 0xFFFFFFFFu, 0x100000000ULL, 0xFFFFFFFF00000000ULL,
                                 ~std::uint64_t{0}, 0x8000000080000000ULL};
  std::vector<std::uint64_t> words(std::begin(edges), std::end(edges));
  for (int i = 0; i < 200; ++i) words.push_back(gen());
  __extension__ typedef unsigned __int128 Product;
  const auto wide = [](std::uint64_t a, std::uint64_t b) {
    const Product r = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t j = 0; j < words.size(); j += 3) {
      const std::uint64_t a = words[i], b = words[j];
      const std::uint64_t c = words[(i * 7 + j) % words.size()];
      const std::uint64_t d = words[(j * 5 + i + 1) % words.size()];
      const bits::KeyLanes folded = bits::FoldHalves(bits::KeyLanes{a, b}, bits::KeyLanes{c, d});
      ASSERT_EQ(folded[0], wide(a, b)) << a << " " << b;
      ASSERT_EQ(folded[1], wide(c, d)) << c << " " << d;
    }
  }
}

TEST(CellSet, MovesAndFlipsAgreeWithTheGameRules) {
  std::mt19937 gen(5);
  for (int round = 0; round < 600; ++round) {
    const Board b = round % 3 == 0
                        ? testing::ScatteredPosition(gen, 10 + round % 60)
                        : testing::RandomGamePosition(gen, gen() % 106);
    const CellSet panels[2] = {CellsOf(b, 1), CellsOf(b, 2)};
    const CellSet empty = CellsOf(b, kEmpty);
    for (int player = 1; player <= 2; ++player) {
      const CellSet& own = panels[player - 1];
      const CellSet& opp = panels[2 - player];
      CellSet legal{};
      for (Cell c = 0; c < kSlots; ++c) {
        if (b[c] != kEmpty) continue;
        CellSet turned{};
        if (LegalMaskAt(c, b) & player) {
          legal.Add(c);
          Board after = b;
          FlipList record;
          PlaceAndFlip(c, player, after, record);
          for (int k = 1; record[k] != kNoCell; ++k) turned.Add(record[k]);
        }
        ASSERT_EQ(bits::Flips(c, own, opp), turned)
            << FormatPosition(b) << " cell " << c << " player " << player;
        ASSERT_EQ(bits::CanPlace(c, own, opp), legal.Has(c));
        const bits::Turned counted = bits::FlipsCounted(c, own, opp);
        ASSERT_EQ(counted.panels, turned);
        ASSERT_EQ(counted.count, turned.Count());
        int weight = 0;
        for (Cell t = 0; t < kSlots; ++t)
          if (IsOnBoard(t) && turned.Has(t)) weight += cellWeight[t];
        ASSERT_EQ(counted.weight, weight);
      }
      ASSERT_EQ(bits::LegalMoves(own, opp, empty), legal)
          << FormatPosition(b) << " player " << player;
      ASSERT_EQ(bits::LegalMovesAmong(own, opp, empty), legal)
          << FormatPosition(b) << " player " << player;
      CellSet mine, theirs;
      bits::LegalMovesOfBoth(own, opp, empty, mine, theirs);
      ASSERT_EQ(mine, legal) << FormatPosition(b) << " player " << player;
      ASSERT_EQ(theirs, bits::LegalMoves(opp, own, empty))
          << FormatPosition(b) << " player " << player;
    }
  }
}

// Default run: levels 1 to 6 at every stage, the exact solver on up to
// twelve empty cells, and near wipe-outs at every level.
TEST(FastEngine, MatchesTheReferenceAtLevelsOneToSix) {
  testing::Differential check(101);
  for (int i = 0; i < 240; ++i) check.GamePosition(0, 107, 1 + i % 6);
  for (int i = 0; i < 60; ++i) check.OddPosition(1 + i % 5);
  for (int i = 0; i < 80; ++i) check.GamePosition(4, 12, 1 + i % 10, /*solve=*/true);
  for (int i = 0; i < 400; ++i) check.NearWipeOut(1 + i % 10);
  EXPECT_GE(check.roots(), 1200);
  EXPECT_GE(check.unplayable(), 5);
  EXPECT_GE(check.beyondSentinel(), 20);
}

// Games played out from 8 to 14 empty cells at levels 3 to 7, where the
// solver takes every move, on one engine from move to move.
TEST(FastEngine, MatchesTheReferenceThroughWholeEndgames) {
  testing::Differential check(103);
  for (int i = 0; i < 25; ++i) check.PlayOut(8 + i % 5, 3 + i % 5);
  EXPECT_GE(check.playedOut(), 250);
}

// The solver's bounds near the end hold whatever the search, so they are
// kept from one search to the next: solving a position again takes far
// fewer nodes than the first time.
TEST(FastEngine, RemembersTheLastPliesFromOneSolveToTheNext) {
  std::mt19937 gen(104);
  for (int round = 0; round < 4; ++round) {
    Board b;
    do b = testing::RandomGamePosition(gen, 89);
    while (testing::CountOf(b, kEmpty) != 13 || LegalMovers(b) == 0);
    const int player = (LegalMovers(b) & 1) != 0 ? 1 : 2;
    SCOPED_TRACE(::testing::Message() << "analyse --threads 1 " << FormatPosition(b) << " "
                                      << player << " 6");
    ComputerPlayer ai;
    ai.BuildLineTable();
    ai.UseThreads(1);
    Rng rng(1);
    ai.ChooseComputerMove(player, 6, b, rng);
    const std::uint64_t first = ai.nodes();
    ai.ChooseComputerMove(player, 6, b, rng);
    EXPECT_LT(ai.nodes(), first / 2) << "the first time " << first;
  }
}

#ifdef __linux__
// One thread for each core the program may run on, up to the most: a game
// confined to fewer cores than the machine has does not crowd them.
TEST(FastEngine, TakesOneThreadForEachCoreItMayRunOn) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const int cores = CPU_COUNT(&allowed);
  EXPECT_EQ(FastEngine::DefaultThreads(), std::min(cores, FastEngine::kMaxThreads));
  std::vector<int> ids;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) ids.push_back(c);
  for (int keep : {1, 2, 3}) {
    if (keep > cores) break;
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int k = 0; k < keep; ++k) CPU_SET(ids[static_cast<std::size_t>(k)], &fewer);
    ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
    EXPECT_EQ(FastEngine::DefaultThreads(), keep);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}
#endif

// Lopsided endgames at levels 9 and 10, on two, three and the most
// threads: near wipe-outs with 13 to 16 empty cells (wins by more than 100
// panels) and random games where one side keeps a few panels (passes).
TEST(FastEngine, MatchesTheReferenceInLopsidedEndgamesOnSeveralThreads) {
  testing::Differential check(102, {2, 3, FastEngine::kMaxThreads});
  for (int i = 0; i < 12; ++i) check.NearWipeOut(9 + i % 2, 13, 16);
  for (int i = 0; i < 4; ++i) check.LopsidedGamePosition(14, 16, 9 + i % 2);
  EXPECT_GE(check.bigWins(), 5);
  EXPECT_GE(check.opponentPasses(), 1);
}

}  // namespace
}  // namespace lumovar
