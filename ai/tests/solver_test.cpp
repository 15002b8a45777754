// The exact solver's own pieces: the panels it takes as settled, and its
// values on lopsided endgames, where settled panels decide most nodes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ai/solver_bits.h"
#include "board/rules.h"
#include "fast_engine_test.h"
#include "test_positions.h"

namespace lumovar {
namespace {

using bits::CellSet;

using testing::CellsOf;

// Plays random placements (with passes) to the end of the game and checks
// after each one that every settled panel, and every safe one (settled
// ones grown along lines that safe panels or the board's edge close),
// still has its owner.
void ExpectSettledKeepTheirOwner(Board b, int turn, std::mt19937& gen, int& settledSeen,
                                 int& safeSeen) {
  const CellSet empty = CellsOf(b, kEmpty);
  CellSet settled[2], safe[2];
  for (int side = 0; side < 2; ++side) {
    settled[side] = solver::Settled(CellsOf(b, side + 1), empty);
    safe[side] = solver::Safe(CellsOf(b, side + 1), empty, settled[side]);
    ASSERT_EQ(bits::Without(settled[side], safe[side]), CellSet{});
    settledSeen += settled[side].Count();
    safeSeen += safe[side].Count();
  }
  for (;;) {
    std::vector<Cell> legal;
    for (int tries = 0; tries < 2 && legal.empty(); ++tries) {
      if (tries == 1) turn = 3 - turn;
      for (Cell c = 0; c < kSlots; ++c)
        if (b[c] == kEmpty && (LegalMaskAt(c, b) & turn)) legal.push_back(c);
    }
    if (legal.empty()) return;
    const Cell placed = legal[gen() % legal.size()];
    PlaceAndFlip(placed, turn, b);
    turn = 3 - turn;
    for (int side = 0; side < 2; ++side) {
      ASSERT_EQ(bits::Without(safe[side], CellsOf(b, side + 1)), CellSet{})
          << "a safe panel of player " << side + 1 << " turned after a placement at "
          << placed << " in " << FormatPosition(b);
    }
  }
}

TEST(SettledPanels, NeverTurnForTheRestOfTheGame) {
  std::mt19937 gen(31);
  int settledSeen = 0, safeSeen = 0;
  for (int i = 0; i < 300; ++i) {
    // Game positions from the middle game to the last cells, and scattered
    // ones with long runs and lines broken by empty cells.
    const Board b = i % 3 != 2
                        ? testing::RandomGamePosition(gen, 70 + static_cast<int>(gen() % 36))
                        : testing::ScatteredPosition(gen, 2 + static_cast<int>(gen() % 12));
    ExpectSettledKeepTheirOwner(b, 1 + static_cast<int>(gen() % 2), gen, settledSeen,
                                safeSeen);
  }
  // Not vacuous: near the end many panels are settled, and growing them
  // finds more.
  EXPECT_GE(settledSeen, 300 * 10);
  EXPECT_GE(safeSeen, settledSeen + 300);
}

TEST(SettledPanels, EmptyCellsAheadAlongEveryDirection) {
  // The spreading in strides against a walk along each ray, on sparse
  // and dense empty sets, so that long stretches and board corners count.
  using TowardFn = CellSet (*)(const solver::StrideTable&, const CellSet&);
  const TowardFn toward[kDirections] = {&solver::Toward<0>, &solver::Toward<1>,
                                        &solver::Toward<2>, &solver::Toward<3>,
                                        &solver::Toward<4>, &solver::Toward<5>};
  std::mt19937 gen(7);
  for (int i = 0; i < 200; ++i) {
    const int percent = 1 + static_cast<int>(gen() % 60);
    const CellSet empty = CellsOf(testing::ScatteredPosition(gen, percent), kEmpty);
    for (int d = 0; d < kDirections; ++d) {
      CellSet expected{};
      for (Cell c = 0; c < kSlots; ++c) {
        if (!IsOnBoard(c) || empty.Has(c)) continue;
        for (Cell x = StepFrom(c, d); IsOnBoard(x); x = StepFrom(x, d)) {
          if (empty.Has(x)) {
            expected.Add(c);
            break;
          }
        }
      }
      const CellSet got = toward[d](solver::Strides(), empty);
      ASSERT_EQ(bits::Without(got, bits::OnBoard()), CellSet{}) << "direction " << d;
      ASSERT_EQ(bits::Without(got, empty), expected) << "direction " << d << ", " << i;
    }
  }
}

TEST(SettledPanels, EndALineThroughTheOnlyEmptyCellButTurnBeforeItsEnd) {
  // Player 2 everywhere but one empty tip and, along one ray from it, a
  // panel of player 1 at the ray's end: player 1 placing at the tip turns
  // the whole run up to it, which must not count as settled, while the
  // ray's last cell has nothing beyond it to close a run.
  int rays = 0;
  for (Cell tip : kTipCells) {
    for (int d = 0; d < kDirections; ++d) {
      std::vector<Cell> ray;
      for (Cell x = StepFrom(tip, d); IsOnBoard(x); x = StepFrom(x, d)) ray.push_back(x);
      if (ray.size() < 2) continue;
      ++rays;
      Board b = testing::BoardWith(2, {{tip, kEmpty}, {ray.back(), 1}});
      const CellSet empty = CellsOf(b, kEmpty);
      const CellSet settled1 = solver::Settled(CellsOf(b, 1), empty);
      const CellSet settled2 = solver::Settled(CellsOf(b, 2), empty);
      EXPECT_TRUE(settled1.Has(ray.back())) << "tip " << tip << ", direction " << d;
      Board after = b;
      PlaceAndFlip(tip, 1, after);
      for (std::size_t i = 0; i + 1 < ray.size(); ++i) {
        EXPECT_EQ(after[ray[i]], 1) << "tip " << tip << ", direction " << d;
        EXPECT_FALSE(settled2.Has(ray[i])) << "tip " << tip << ", direction " << d
                                           << ", cell " << ray[i];
      }
    }
  }
  EXPECT_GE(rays, 6);
}

// Few panels of one side among many of the other, at 9 to 14 empty cells:
// most nodes are settled by the panels that can no longer turn.
TEST(Solver, MatchesTheReferenceWhereSettledPanelsDecide) {
  testing::Differential check(301);
  for (int i = 0; i < 30; ++i) check.LopsidedGamePosition(9, 14, 9 + i % 2);
  for (int i = 0; i < 60; ++i) check.NearWipeOut(9 + i % 2, 6, 12);
  EXPECT_GE(check.bigWins(), 10);
  EXPECT_GE(check.opponentPasses(), 5);
}

}  // namespace
}  // namespace lumovar
