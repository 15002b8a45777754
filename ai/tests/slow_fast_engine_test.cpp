// The long sweep of the fast engine against the reference: every level from
// 1 to 10, at every stage where the reference finishes in reasonable time.
#include <gtest/gtest.h>

#include "fast_engine_test.h"

namespace lumovar {
namespace {

TEST(FastEngineSweep, LevelsOneToSixAtEveryStage) {
  testing::Differential check(201);
  for (int i = 0; i < 1500; ++i) check.GamePosition(0, 107, 1 + i % 6);
  for (int i = 0; i < 300; ++i) check.OddPosition(1 + i % 6);
  EXPECT_GE(check.unplayable(), 20);
}

TEST(FastEngineSweep, LevelsSevenAndEight) {
  testing::Differential check(202);
  for (int i = 0; i < 200; ++i) check.GamePosition(16, 50, 7 + i % 2);
}

TEST(FastEngineSweep, LevelsNineAndTenNearTheEnd) {
  testing::Differential check(203);
  for (int i = 0; i < 120; ++i) check.GamePosition(17, 24, 9 + i % 2);
}

TEST(FastEngineSweep, ExactSolverAtEveryLevel) {
  testing::Differential check(204);
  for (int i = 0; i < 400; ++i) check.GamePosition(1, 14, 1 + i % 10, /*solve=*/true);
  for (int i = 0; i < 2000; ++i) check.NearWipeOut(1 + i % 10);
  EXPECT_GE(check.beyondSentinel(), 100);
}

TEST(FastEngineSweep, LopsidedEndgamesAtLevelsNineAndTen) {
  testing::Differential check(205);
  for (int i = 0; i < 150; ++i) check.NearWipeOut(9 + i % 2, 13, 17);
  for (int i = 0; i < 40; ++i) check.LopsidedGamePosition(13, 20, 9 + i % 2);
  EXPECT_GE(check.bigWins(), 100);
  EXPECT_GE(check.opponentPasses(), 20);
  EXPECT_GE(check.wipeOuts(), 5);
}

}  // namespace
}  // namespace lumovar
