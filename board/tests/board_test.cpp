/*
 * Checks the board's geometry by walking its lines, and the position text by a round trip and
 * malformed input. The expected widths, neighbours and counts are written out by hand, so a change
 * to the board's shape has to be repeated here.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "board/board.h"
#include "board/notation.h"

namespace lumovar {
namespace {

// The starting cell is left out, and the walk stops before the first off-board cell.
std::vector<Cell> Walk(Cell from, int direction) {
  std::vector<Cell> cells;
  Cell c = StepFrom(from, direction);
  while (IsOnBoard(c)) {
    cells.push_back(c);
    c = StepFrom(c, direction);
  }
  return cells;
}

TEST(Board, StartingPositionHolds108CellsWithSixPanels) {
  int onBoard = 0, empty = 0, first = 0, second = 0;
  for (Owner o : kStartPosition) {
    onBoard += o >= 0;
    empty += o == 0;
    first += o == 1;
    second += o == 2;
  }
  EXPECT_EQ(onBoard, 108);
  EXPECT_EQ(empty, 102);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 3);
  for (Cell c : {104, 122, 124}) EXPECT_EQ(kStartPosition[c], 1) << c;
  for (Cell c : {103, 105, 123}) EXPECT_EQ(kStartPosition[c], 2) << c;
}

TEST(Board, RowWidthsFollowTheStar) {
  const int widths[kRows] = {1, 3, 5, 17, 15, 13, 13, 15, 17, 5, 3, 1};
  for (int row = 0; row < kRows; ++row) {
    int n = 0;
    for (int col = 0; col < kColumns; ++col) n += IsOnBoard(row * 19 + col);
    EXPECT_EQ(n, widths[row]) << "row " << row;
  }
}

TEST(Board, CornersAndOuterColumnsAreOffBoard) {
  for (Cell c : {0, 18, 209, 227}) EXPECT_FALSE(IsOnBoard(c)) << c;
  // With both outer columns off board, a step of one along a row meets the frame before it can
  // wrap into the next row.
  for (int row = 0; row < kRows; ++row) {
    EXPECT_FALSE(IsOnBoard(row * 19));
    EXPECT_FALSE(IsOnBoard(row * 19 + 18));
  }
}

TEST(Board, TipsHaveExactlyOneOnBoardNeighbour) {
  for (int i = 0; i < 6; ++i) {
    Cell tip = kTipCells[i];
    ASSERT_TRUE(IsOnBoard(tip));
    std::vector<Cell> neighbours;
    // Odd cells share sides with -1, +1, +19; even ones with -1, +1, -19.
    for (Cell n : {tip - 1, tip + 1, (tip & 1) ? tip + 19 : tip - 19})
      if (IsOnBoard(n)) neighbours.push_back(n);
    // Must stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(neighbours.size(), 1u) << tip;
    EXPECT_EQ(neighbours[0], kTipNeighbours[i]) << tip;
  }
}

TEST(Board, WalksFollowTheDocumentedCourses) {
  std::vector<Cell> row3;
  for (Cell c = 59; c <= 74; ++c) row3.push_back(c);
  EXPECT_EQ(Walk(58, 2), row3);
  EXPECT_EQ(StepFrom(74, 2), 75);
  EXPECT_FALSE(IsOnBoard(75));

  // Lines other than rows zigzag: the parity of the cell being left picks the step, here 9 to 28
  // and then 28 to 29.
  EXPECT_EQ(StepFrom(9, 3), 28);   // odd: +19
  EXPECT_EQ(StepFrom(28, 3), 29);  // even: +1
}

TEST(Board, EveryWalkStaysInTheGridAndEndsWithin16Cells) {
  int fullLength = 0;
  for (Cell from = 0; from < kSlots; ++from) {
    if (!IsOnBoard(from)) continue;
    std::set<Cell> seenFromHere;
    for (int d = 0; d < kDirections; ++d) {
      Cell c = from;
      int steps = 0;
      for (;;) {
        c = StepFrom(c, d);
        // The grid bounds come before IsOnBoard, which also answers false outside the grid and
        // would hide a walk that had jumped over the frame.
        ASSERT_GE(c, 0);
        ASSERT_LT(c, kSlots);
        if (!IsOnBoard(c)) break;
        ++steps;
        ASSERT_LE(steps, kLongestLine) << from << " dir " << d;
        // Only the first cell may be shared between two lines of one cell.
        if (steps > 1) {
          EXPECT_TRUE(seenFromHere.insert(c).second)
              << "lines from " << from << " meet again at " << c;
        }
      }
      fullLength += steps == kLongestLine;
    }
  }
  // Sixteen steps need a line of 17 cells walked from one end. Rows 3 and 8 give four such walks,
  // and the other two axes give four each.
  EXPECT_EQ(fullLength, 12);
}

TEST(Notation, RoundTripsAndRejectsMalformedText) {
  std::string start = FormatPosition(kStartPosition);
  ASSERT_EQ(start.size(), 108u);
  auto parsed = ParsePosition(start);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, kStartPosition);

  // One character short, then one too long; the cases after these keep the length and spoil a
  // single character.
  EXPECT_FALSE(ParsePosition(start.substr(1)));
  EXPECT_FALSE(ParsePosition(start + "0"));
  std::string bad = start;
  bad[5] = '3';
  EXPECT_FALSE(ParsePosition(bad));
  bad[5] = 'x';
  EXPECT_FALSE(ParsePosition(bad));
}

}  // namespace
}  // namespace lumovar
