#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "board/board.h"
#include "board/rules.h"

namespace lumovar {
namespace {

std::vector<Cell> Record(const FlipList& list) {
  std::vector<Cell> cells;
  for (Cell c : list) {
    if (c == kNoCell) return cells;
    cells.push_back(c);
  }
  ADD_FAILURE() << "record without end marker";
  return cells;
}

TEST(Rules, StartingPositionLegalCells) {
  const Board& b = kStartPosition;
  std::vector<std::pair<Cell, int>> legal;
  for (Cell c = 0; c < kSlots; ++c)
    if (b[c] == kEmpty && LegalMaskAt(c, b) != 0)
      legal.emplace_back(c, LegalMaskAt(c, b));
  std::vector<std::pair<Cell, int>> expected = {
      {85, 2}, {102, 1}, {106, 1}, {121, 2}, {125, 2}, {142, 1}};
  EXPECT_EQ(legal, expected);
  EXPECT_EQ(LegalMovers(b), 3);
}

struct PlacementCase {
  Cell cell;
  int player;
  std::vector<Cell> record;
};

TEST(Rules, StartingPositionPlacementsTurnOnePanelEach) {
  const PlacementCase cases[] = {
      {102, 1, {102, 103}}, {106, 1, {106, 105}}, {142, 1, {142, 123}},
      {85, 2, {85, 104}},   {121, 2, {121, 122}}, {125, 2, {125, 124}},
  };
  for (const auto& tc : cases) {
    Board b = kStartPosition;
    FlipList record;
    PlaceAndFlip(tc.cell, tc.player, b, record);
    EXPECT_EQ(Record(record), tc.record) << tc.cell;
    EXPECT_EQ(b[tc.cell], tc.player);
    EXPECT_EQ(b[tc.record[1]], tc.player);
  }
}

TEST(Rules, SharedFirstCellIsTurnedAndListedOnce) {
  // From even cell 102, directions 2 and 3 both start at 103 and both are
  // closed by player 1 (at 104 and 122).
  const Board& b = kStartPosition;
  EXPECT_EQ(ScanDirection(102, 2, b), 1);
  EXPECT_EQ(ScanDirection(102, 3, b), 1);
  Board copy = b;
  EXPECT_EQ(Record(PlaceAndFlip(102, 1, copy)), (std::vector<Cell>{102, 103}));
  EXPECT_EQ(Record(flipList), (std::vector<Cell>{102, 103}));
}

TEST(Rules, OpenRunsGiveNothing) {
  Board b = kStartPosition;
  for (Cell& o : b)
    if (o > 0) o = kEmpty;
  // Row 3 from the tip 58: a run of player 2 ending at an empty cell...
  b[59] = 2;
  b[60] = 2;
  EXPECT_EQ(ScanDirection(58, 2, b), 0);
  // ...and, once closed by player 1, a capture for player 1.
  b[61] = 1;
  EXPECT_EQ(ScanDirection(58, 2, b), 1);
  // A run reaching the frame is open: fill row 3 after 58 with player 2.
  for (Cell c = 59; c <= 74; ++c) b[c] = 2;
  EXPECT_EQ(ScanDirection(58, 2, b), 0);
  // A first neighbour that is empty or off board.
  EXPECT_EQ(LegalMaskAt(9, kStartPosition), 0);
}

TEST(Rules, FullBoardHasNoMovers) {
  Board b = kStartPosition;
  int i = 0;
  for (Owner& o : b)
    if (o >= 0) o = 1 + (i++ % 2);
  EXPECT_EQ(LegalMovers(b), 0);
}

// Plays random legal games and checks the rules' invariants at every step.
TEST(Rules, RandomGamesKeepTheInvariants) {
  std::mt19937 rng(12345);
  int placements = 0;
  for (int game = 0; game < 200; ++game) {
    Board b = kStartPosition;
    int player = 1;
    for (;;) {
      int orMask = 0;
      std::vector<Cell> mine;
      for (Cell c = 0; c < kSlots; ++c) {
        if (b[c] != kEmpty) continue;
        int m = LegalMaskAt(c, b);
        orMask |= m;
        if (m & player) mine.push_back(c);
      }
      ASSERT_EQ(LegalMovers(b), orMask);
      if (orMask == 0) break;
      if (mine.empty()) {
        player = Opponent(player);
        continue;
      }
      Cell cell = mine[rng() % mine.size()];
      Board before = b;
      FlipList record;
      PlaceAndFlip(cell, player, b, record);
      std::vector<Cell> listed = Record(record);
      ASSERT_GE(listed.size(), 2u);
      ASSERT_EQ(listed[0], cell);
      std::set<Cell> turned(listed.begin() + 1, listed.end());
      ASSERT_EQ(turned.size(), listed.size() - 1) << "a cell listed twice";
      for (Cell c = 0; c < kSlots; ++c) {
        if (c == cell) {
          ASSERT_EQ(b[c], player);
        } else if (turned.count(c)) {
          ASSERT_EQ(before[c], Opponent(player));
          ASSERT_EQ(b[c], player);
        } else {
          ASSERT_EQ(b[c], before[c]) << "cell " << c << " changed unlisted";
        }
      }
      ++placements;
      player = Opponent(player);
    }
  }
  EXPECT_GT(placements, 10000);
}

}  // namespace
}  // namespace lumovar
