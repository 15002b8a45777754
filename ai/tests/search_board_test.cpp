/*
 * The search keeps its own board, line table, panel counts and root list, and these tests hold
 * them against the game's board and rules. The fixture builds the line table once per test; a
 * position is then loaded, and placements are made on the search board with the turned cells
 * written to a buffer. That buffer is zero-terminated and may repeat a cell, so comparing and
 * undoing both have to allow for duplicates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "ai/search_board.h"
#include "board/board.h"
#include "board/rules.h"
#include "test_positions.h"

namespace lumovar {
namespace {

// Reads a line up to its zero marker. The kLineSlot bound keeps a missing marker from running past
// the slot and turns it into a test failure.
std::vector<Cell> LineOf(const LineTable& t, Cell cell, int d) {
  std::vector<Cell> cells;
  const std::uint8_t* line = t.Line(cell, d);
  int i = 0;
  for (; i < kLineSlot && line[i] != 0; ++i) cells.push_back(line[i]);
  EXPECT_LT(i, kLineSlot) << "line without end marker";
  return cells;
}

class SearchBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { s_->BuildLineTable(); }
  std::unique_ptr<SearchState> s_ = std::make_unique<SearchState>();
  // Must stay declared after s_: members are initialised in declaration order, and this reference
  // is bound by dereferencing that pointer.
  SearchState& s = *s_;
};

TEST_F(SearchBoardTest, LineOf58EastRunsTheWholeRow) {
  std::vector<Cell> expected;
  for (Cell c = 59; c <= 74; ++c) expected.push_back(c);
  EXPECT_EQ(LineOf(s.lineTable, 58, 2), expected);
}

TEST_F(SearchBoardTest, LinesFollowTheDirectionSteps) {
  int longest = 0;
  for (Cell cell = 0; cell < kSlots; ++cell) {
    for (int d = 0; d < kDirections; ++d) {
      std::vector<Cell> walked;
      // For an off-board cell the walk is skipped, so the table must hold an empty line there as
      // well.
      if (IsOnBoard(cell))
        for (Cell c = StepFrom(cell, d); IsOnBoard(c); c = StepFrom(c, d))
          walked.push_back(c);
      EXPECT_EQ(LineOf(s.lineTable, cell, d), walked) << cell << " dir " << d;
      longest = std::max(longest, static_cast<int>(walked.size()));
    }
  }
  EXPECT_EQ(longest, kLongestLine);
}

TEST_F(SearchBoardTest, LoadingTheStart) {
  EXPECT_EQ(s.LoadSearchBoard(kStartPosition), 102);
  EXPECT_EQ(s.rootCount, 102);
  EXPECT_EQ(s.firstCount, 3);
  EXPECT_EQ(s.secondCount, 3);
  EXPECT_EQ(s.searchBoard, kStartPosition);
  for (int i = 0; i < s.rootCount; ++i) {
    EXPECT_EQ(kStartPosition[s.rootMoves[i]], kEmpty);
    EXPECT_EQ(s.rootScores[i], kNotScored);
    if (i > 0) {
      // Strictly rising cells also rule out an empty cell being listed twice.
      EXPECT_LT(s.rootMoves[i - 1], s.rootMoves[i]);
    }
  }
}

TEST_F(SearchBoardTest, FirstPlacementFromTheStartListsTheSharedCellTwice) {
  s.LoadSearchBoard(kStartPosition);
  FlipBuffer buffer;
  // The result counts turned panels, not buffer entries: 103 is listed twice but counted once. The
  // counts follow it, 3 + 1 + 1 = 5 for the mover and 3 - 1 = 2 for the other player.
  EXPECT_EQ(s.PlaceForFirst(102, buffer), 1);
  EXPECT_EQ(buffer[0], 103);
  EXPECT_EQ(buffer[1], 103);
  EXPECT_EQ(buffer[2], 0);
  EXPECT_EQ(s.searchBoard[102], 1);
  EXPECT_EQ(s.searchBoard[103], 1);
  EXPECT_EQ(s.firstCount, 5);
  EXPECT_EQ(s.secondCount, 2);
}

TEST_F(SearchBoardTest, IllegalPlacementChangesNothing) {
  s.LoadSearchBoard(kStartPosition);
  FlipBuffer buffer;
  // Filled with a nonzero value so that a zero in the first entry can only come from the refused
  // placement itself.
  buffer.fill(77);
  EXPECT_EQ(s.PlaceForFirst(85, buffer), 0);   // player 2's cell
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(s.PlaceForSecond(9, buffer), 0);   // far from everything
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(s.searchBoard, kStartPosition);
  EXPECT_EQ(s.firstCount, 3);
  EXPECT_EQ(s.secondCount, 3);
}

// The search's rules against the game's on positions from real games and on
// scattered ones with long runs, every empty cell and both players: the same
// mask, the same turned panels, and a take-back that restores everything.
TEST_F(SearchBoardTest, AgreesWithTheGameRulesAndTakesBackCleanly) {
  std::mt19937 gen(20240611);
  int placements = 0;
  for (int round = 0; round < 3000; ++round) {
    const Board b = round % 2 == 0
                        ? testing::RandomGamePosition(gen, gen() % 100)
                        : testing::ScatteredPosition(gen, 10 + gen() % 60);
    s.LoadSearchBoard(b);
    // Kept for the take-back below, which restores the counts from these copies instead of
    // recomputing them.
    const auto first = s.firstCount, second = s.secondCount;
    ASSERT_EQ(first, testing::CountOf(b, 1));
    ASSERT_EQ(second, testing::CountOf(b, 2));
    for (Cell c = 0; c < kSlots; ++c) {
      if (b[c] != kEmpty) continue;
      const int mask = LegalMaskAt(c, b);
      // Bit 1 stands for player 1 and bit 2 for player 2, so a mask of 3 means both may place
      // here, and the player number itself serves as the bit to test.
      ASSERT_EQ(s.CellMobility(c), mask) << "cell " << c << " round " << round;
      for (int player = 1; player <= 2; ++player) {
        FlipBuffer buffer;
        const int turned = player == 1 ? s.PlaceForFirst(c, buffer)
                                       : s.PlaceForSecond(c, buffer);
        if (!(mask & player)) {
          ASSERT_EQ(turned, 0);
          ASSERT_EQ(buffer[0], 0);
          ASSERT_EQ(s.searchBoard, b);
          continue;
        }
        ++placements;
        Board expected = b;
        FlipList record;
        PlaceAndFlip(c, player, expected, record);
        // Entries of the game's record are read from index 1 up to kNoCell, unlike the search
        // buffer, which starts at 0 and ends with 0.
        int recorded = 0;
        while (record[recorded + 1] != kNoCell) ++recorded;
        ASSERT_EQ(s.searchBoard, expected) << "cell " << c << " player " << player;
        ASSERT_EQ(turned, recorded);
        const int moverCount = player == 1 ? s.firstCount : s.secondCount;
        const int otherCount = player == 1 ? s.secondCount : s.firstCount;
        ASSERT_EQ(moverCount, (player == 1 ? first : second) + turned + 1);
        ASSERT_EQ(otherCount, (player == 1 ? second : first) - turned);
        // Every listed cell was turned, and every turned cell is listed.
        std::vector<Cell> listed;
        for (int i = 0; buffer[i] != 0; ++i) {
          // Leaves the last slot for the end marker, so a listed cell may not occupy it.
          ASSERT_LT(i, kFlipBufferSize - 1);
          listed.push_back(buffer[i]);
        }
        // Repeated cells must go before the comparison, since the game's record is compared as it
        // stands, and both lists are sorted because their orders may differ.
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        std::vector<Cell> flipped(record.begin() + 1, record.begin() + 1 + recorded);
        std::sort(flipped.begin(), flipped.end());
        ASSERT_EQ(listed, flipped);

        // The position is loaded once per round, so each placement must be undone here before the
        // next player or cell is tried. Every listed cell goes back to the opponent, 3 - player;
        // writing a repeated cell twice does no harm. The placed cell is not in the list and is
        // emptied separately.
        s.firstCount = first;
        s.secondCount = second;
        for (int i = 0; buffer[i] != 0; ++i) s.searchBoard[buffer[i]] = 3 - player;
        s.searchBoard[c] = kEmpty;
        ASSERT_EQ(s.searchBoard, b);
      }
    }
  }
  // Guards against a run that passes because hardly any legal placement was reached.
  EXPECT_GT(placements, 50000);
}

}  // namespace
}  // namespace lumovar
