/*
 * Draws from the generator and from the random player are checked against fixed sequences, range
 * and spread limits, and lists of legal cells. Where a pick is tested, a second generator with the
 * same seed runs beside the one handed over, so its draws tell which cell must come back and
 * whether a number was used at all.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "ai/random.h"
#include "ai/random_player.h"
#include "board/board.h"
#include "board/rules.h"
#include "test_positions.h"

namespace lumovar {
namespace {

// Takes the generator by reference, so it stays advanced after the call and a second Draw
// continues the sequence unless Seed is called first.
std::vector<int> Draw(Rng& rng, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(rng.Next());
  return v;
}

// The sequences are part of the contract: a seed must replay the same games
// everywhere. Reference values from an independent PCG32 implementation.
TEST(Rng, KnownSequences) {
  Rng one(1);
  EXPECT_EQ(Draw(one, 8),
            (std::vector<int>{10778, 13665, 948, 15019, 8242, 19673, 16049, 9293}));
  Rng other(42);
  EXPECT_EQ(Draw(other, 4), (std::vector<int>{24954, 13699, 14683, 8720}));
}

TEST(Rng, SeedRestartsTheSequence) {
  Rng rng(7);
  const std::vector<int> first = Draw(rng, 20);
  rng.Seed(7);
  EXPECT_EQ(Draw(rng, 20), first);
  Rng defaulted;
  Rng seededOne(1);
  EXPECT_EQ(Draw(defaulted, 5), Draw(seededOne, 5));
}

TEST(Rng, StaysInRangeAndSpreadsEvenly) {
  Rng rng(12345);
  constexpr int kDraws = 1 << 18;
  std::array<int, 16> highBuckets{};
  std::array<int, 3> modThree{};
  int lowest = Rng::kMax, highest = 0;
  for (int i = 0; i < kDraws; ++i) {
    const int r = rng.Next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, Rng::kMax);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
    // A draw below 32768 shifted right by 11 lands in 0 to 15, so each bucket expects 262144 / 16
    // = 16384 draws.
    ++highBuckets[r >> 11];
    ++modThree[r % 3];
  }
  EXPECT_LT(lowest, 16);
  EXPECT_GT(highest, Rng::kMax - 16);
  // Both ways of using a draw (scaled and modulo) must be near uniform.
  for (int n : highBuckets) EXPECT_NEAR(n, kDraws / 16, kDraws / 160);
  for (int n : modThree) EXPECT_NEAR(n, kDraws / 3, kDraws / 100);
}

TEST(PickRandomMove, PicksTheScaledEntryOfTheLegalCellsInOrder) {
  // Player 1's cells in the start are 102, 106, 142; player 2's 85, 121, 125.
  const std::vector<Cell> first = {102, 106, 142};
  const std::vector<Cell> second = {85, 121, 125};
  Rng rng(3), shadow(3);
  for (int i = 0; i < 200; ++i) {
    const int player = 1 + i % 2;
    const Cell c = PickRandomMove(player, kStartPosition, rng);
    const int r = shadow.Next();
    const auto& legal = player == 1 ? first : second;
    // Scaling maps the draw to an index from 0 to 2: 10778 gives 0, 13665 gives 1 and 24954 gives
    // 2. A pick that drew twice would put the two generators out of step.
    EXPECT_EQ(c, legal[r * 3 / 32768]) << "draw " << r;
  }
}

TEST(PickRandomMove, EveryLegalCellComesUp) {
  std::mt19937 gen(5);
  Board b;
  std::set<Cell> legal;
  while (legal.size() < 4) {  // a middle-game position with choice
    b = testing::RandomGamePosition(gen, 30);
    // Drops the cells of the rejected position, which would otherwise count towards the four.
    legal.clear();
    for (Cell c = 0; c < kSlots; ++c)
      if (b[c] == kEmpty && (LegalMaskAt(c, b) & 1)) legal.insert(c);
  }
  Rng rng(9);
  std::set<Cell> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(PickRandomMove(1, b, rng));
  EXPECT_EQ(seen, legal);
}

TEST(PickRandomMove, NoLegalPlacementGivesNoCellWithoutDrawing) {
  const Board full = testing::BoardWith(1, {{9, 2}});
  Rng rng(4), shadow(4);
  EXPECT_EQ(PickRandomMove(2, full, rng), kNoCell);
  EXPECT_EQ(rng.Next(), shadow.Next());
}

}  // namespace
}  // namespace lumovar
