#include <gtest/gtest.h>

#include <memory>

#include "ai/evaluate.h"
#include "ai/weights.h"
#include "board/board.h"
#include "test_positions.h"

namespace lumovar {
namespace {

TEST(CellWeight, TipsNeighboursAndRows) {
  int onBoardZeros = 0;
  for (Cell c = 0; c < kSlots; ++c) {
    if (!IsOnBoard(c)) {
      EXPECT_EQ(cellWeight[c], 0) << c;
    } else if (cellWeight[c] == 0) {
      ++onBoardZeros;
    }
  }
  EXPECT_EQ(onBoardZeros, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(cellWeight[tipCells[i]], 600);
    EXPECT_EQ(cellWeight[tipNeighbours[i]], 0);
  }
  // Row 3: 600 0 100 20 20 20 20 1 1 1 20 20 20 20 100 0 600; row 8 mirrors it.
  const int row3[17] = {600, 0, 100, 20, 20, 20, 20, 1, 1, 1, 20, 20, 20, 20, 100, 0, 600};
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(cellWeight[3 * 19 + 1 + i], row3[i]) << i;
    EXPECT_EQ(cellWeight[8 * 19 + 1 + i], row3[i]) << i;
  }
  EXPECT_EQ(cellWeight[2 * 19 + 9], 1);
  EXPECT_EQ(cellWeight[5 * 19 + 3], 20);
  EXPECT_EQ(cellWeight[6 * 19 + 14], 20);
  EXPECT_EQ(cellWeight[7 * 19 + 16], 100);
  EXPECT_EQ(cellWeight[10 * 19 + 8], 100);
}

struct TerminalCase {
  const char* name;
  int first, second, final, expected;
};

TEST(TerminalScore, Table) {
  const TerminalCase cases[] = {
      {"full board, equal", 54, 54, 0, 0},
      {"full board, first ahead", 60, 48, 0, 100012},
      {"full board, second ahead", 48, 60, 0, -100012},
      {"second wiped out", 20, 0, 0, 100020},
      {"first wiped out", 0, 7, 0, -100007},
      {"final, not full, first ahead", 30, 25, 1, 100005},
      {"final, not full, second ahead", 25, 30, 1, -100005},
      {"final, not full, equal", 30, 30, 1, 0},
      {"game goes on", 30, 25, 0, kNotTerminal},
  };
  auto s = std::make_unique<SearchState>();
  for (const auto& c : cases) {
    s->firstCount = static_cast<std::int16_t>(c.first);
    s->secondCount = static_cast<std::int16_t>(c.second);
    EXPECT_EQ(TerminalScore(*s, c.final), c.expected) << c.name;
  }
}

struct EvaluateCase {
  const char* name;
  Board board;
  int mobilityWeight, discWeight, expected;
};

TEST(Evaluate, Table) {
  using testing::BoardWith;
  const EvaluateCase cases[] = {
      {"start, early", kStartPosition, 5, -10, 0},
      {"start, late", kStartPosition, 10, -5, 0},
      // Player 2 next to the empty tip 9 hands it to player 1: 600 (tip 218)
      // + 600; no placement is possible anywhere.
      {"red next to an empty tip", BoardWith(0, {{28, 2}, {218, 1}}), 5, -10, 1200},
      {"blue next to an empty tip", BoardWith(0, {{28, 1}, {218, 2}}), 5, -10, -1200},
      // With the tip taken the rule is gone; player 1 may place on 27 and 29
      // (weight 100 each) and leads by one panel: 2*5 + 1200 + 10.
      {"tip taken, early", BoardWith(0, {{9, 1}, {28, 2}, {218, 1}}), 5, -10, 1220},
      {"tip taken, late", BoardWith(0, {{9, 1}, {28, 2}, {218, 1}}), 10, -5, 1225},
      // 28 is open to player 1 (through 29 to 48) but weighs nothing, so it
      // adds no mobility, while 47 and 49 (through 48 to 29) count for
      // player 2; 9 holds red, so no tip rule: M = 0 - 2,
      // P = 20 (48) - 700 (9, 29), panels 1 against 2.
      {"weightless cell adds no mobility", BoardWith(0, {{9, 2}, {29, 2}, {48, 1}}),
       5, -10, -10 - 680 - 10},
  };
  auto s = std::make_unique<SearchState>();
  s->BuildLineTable();
  for (const auto& c : cases) {
    s->LoadSearchBoard(c.board);
    s->mobilityWeight = c.mobilityWeight;
    s->discWeight = c.discWeight;
    EXPECT_EQ(Evaluate(*s), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace lumovar
