// A whole game between two computer players, passing and ending as the
// game's turn sequencer does, checking every step on the way.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "ai/computer_player.h"
#include "ai/random_player.h"
#include "board/board.h"
#include "board/rules.h"
#include "test_positions.h"

namespace lumovar::testing {

// kind: 1 random, 2..6 levels 1..5; bonus 0 or 5 (ignored by kind 1).
inline void PlayHeadlessGame(ComputerPlayer& ai, const std::array<int, 3>& kind,
                             int bonus, std::uint32_t seed) {
  Rng rng(seed);
  Board board = kStartPosition;
  std::array<int, 3> panelCount{102, 3, 3};
  int turn = 1;
  int moves = 0;
  for (;;) {
    const Board before = board;
    const Cell cell = kind[turn] == 1
                          ? PickRandomMove(turn, board, rng)
                          : ai.ChooseComputerMove(turn, kind[turn] + bonus - 1,
                                                  board, rng);
    ASSERT_EQ(board, before) << "the computer changed the game board";
    ASSERT_NE(cell, kNoCell) << "no placement for a player who can place";
    ASSERT_EQ(board[cell], kEmpty);
    ASSERT_TRUE(LegalMaskAt(cell, board) & turn) << "illegal cell " << cell;
    const FlipList& record = PlaceAndFlip(cell, turn, board);
    ++moves;
    ++panelCount[turn];
    --panelCount[0];
    for (int i = 1; record[i] != kNoCell; ++i) {
      ++panelCount[turn];
      --panelCount[3 - turn];
    }
    const int movers = panelCount[0] > 0 ? LegalMovers(board) : 0;
    if (movers == 0) break;
    if (movers & (3 - turn)) turn = 3 - turn;
  }
  // A legal final position: counters agree with the board, and the board is
  // full or nobody can place.
  EXPECT_EQ(panelCount[0] + panelCount[1] + panelCount[2], kOnBoardCells);
  EXPECT_EQ(panelCount[0], CountOf(board, kEmpty));
  EXPECT_EQ(panelCount[1], CountOf(board, 1));
  EXPECT_EQ(panelCount[2], CountOf(board, 2));
  EXPECT_TRUE(panelCount[0] == 0 || LegalMovers(board) == 0);
  EXPECT_GE(moves, 4);
}

}  // namespace lumovar::testing
