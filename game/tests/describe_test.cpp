// The game in words: what the keys are on, the state and the board.
#include <gtest/gtest.h>

#include <string>

#include "board/rules.h"
#include "game/describe.h"
#include "game/tests/session.h"

namespace lumovar::testing {
namespace {

using K = TfrmKovMain;

KeyTarget CellTarget(Cell c) { return {KeyGroup::kBoard, c}; }
KeyTarget Box(int box) {
  return {box < 2 ? KeyGroup::kCommands : box < 9 ? KeyGroup::kPlayer1 : KeyGroup::kPlayer2, box};
}

// Two humans, started: Blue to move at the starting position.
void StartHumans(Session& s) {
  s.Click(KindButton(2, 0));
  s.Click(kTopButton);
  s.TickUntilState(K::kHumanToMove);
}

TEST(Describe, ButtonsSayTheirCaptionAndWhetherTheyAreSelected) {
  Session s;
  const K& f = s.form();
  struct Case {
    int box;
    const char* words;
  };
  const Case setup[] = {
      {0, "Top button: ＧＡＭＥ"},           {1, "Bottom button: Ｅ Ｎ Ｄ"},
      {2, "Blue: MAN, selected."},         {3, "Blue: COMPUTER 0, not selected."},
      {10, "Red: COMPUTER 0, selected."},  {15, "Red: COMPUTER 5, not selected."},
  };
  for (const Case& c : setup) EXPECT_EQ(DescribeTarget(f, Box(c.box)), c.words);
  s.Click(KindButton(2, 4));
  EXPECT_EQ(DescribeTarget(f, Box(13)), "Red: COMPUTER 3, selected.");
  EXPECT_EQ(DescribeTarget(f, Box(10)), "Red: COMPUTER 0, not selected.");
  // The captions follow the state: "Ｅ Ｎ Ｄ？" asked in setup.
  s.Press(MouseButton::mbRight, 100, 500);
  EXPECT_EQ(DescribeTarget(f, Box(0)), "Top button: Ｙ Ｅ Ｓ");
  EXPECT_EQ(DescribeTarget(f, Box(1)), "Bottom button:  Ｎ  Ｏ ");
}

TEST(Describe, CellsSayTheirPlaceOwnerAndWhatAPlacementWouldDo) {
  Session s;
  const K& f = s.form();
  // In setup nobody is to move: only place and owner.
  EXPECT_EQ(DescribeTarget(f, CellTarget(102)), "Row 6, cell 5 of 13: empty.");
  StartHumans(s);
  struct Case {
    Cell cell;
    const char* words;
  };
  const Case cases[] = {
      {102, "Row 6, cell 5 of 13: empty; Blue may place here, turning 1 panel."},
      {9, "Row 1, cell 1 of 1: empty; Blue may not place here."},
      {103, "Row 6, cell 6 of 13: red."},
      {104, "Row 6, cell 7 of 13: blue."},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeTarget(f, CellTarget(c.cell)), c.words);
  // A computer to move: no human may place, so nothing is offered.
  Session computer;
  computer.Click(KindButton(1, 1));
  computer.Click(kTopButton);
  computer.Tick();
  ASSERT_EQ(computer.form().state, K::kComputerToMove);
  EXPECT_EQ(DescribeTarget(computer.form(), CellTarget(102)), "Row 6, cell 5 of 13: empty.");
}

TEST(Describe, StateBoardAndNewsFollowAPlacement) {
  Session s;
  const K& f = s.form();
  PlacementNews news;
  EXPECT_EQ(news.Next(f), "");  // takes note of the game as it is
  EXPECT_EQ(DescribeState(f), "Setup: Blue is MAN, Red is COMPUTER 0. Blue 3, Red 3, empty 102. No move yet.");
  StartHumans(s);
  EXPECT_EQ(DescribeState(f), "Blue's turn, MAN. Blue 3, Red 3, empty 102. No move yet.");
  const std::string board = DescribeBoard(f);
  EXPECT_NE(board.find("Row 1: empty. Row 2: 3 empty."), std::string::npos) << board;
  // Blue's openings: 102, 106 and 142.
  EXPECT_NE(board.find("Row 6: 5 empty, red, blue, red, 5 empty. Blue may place at 5, 9. "), std::string::npos)
      << board;
  EXPECT_NE(board.find("Row 8: 15 empty. Blue may place at 8. "), std::string::npos) << board;
  EXPECT_EQ(news.Next(f), "");

  s.Click(CellPoint(102));
  const std::string said = news.Next(f);
  EXPECT_EQ(said, "Blue placed on row 6, cell 5 of 13, turning 1 panel.");
  EXPECT_EQ(news.Next(f), "");  // once only
  s.TickUntilState(K::kHumanToMove);
  EXPECT_EQ(DescribeState(f),
            "Red's turn, MAN. Blue 5, Red 2, empty 101. Last move: Blue placed on row 6, cell 5 of 13, turning "
            "1 panel.");
  const std::string after = DescribeBoard(f);
  EXPECT_NE(after.find("Row 6: 4 empty, blue, blue, blue, red, 5 empty. Red may place at"), std::string::npos)
      << after;
  // Every place the board offers Red is one where the rules let Red place,
  // and every such place is offered.
  int offered = 0, legal = 0;
  for (Cell c = 0; c < kSlots; ++c) {
    if (!IsOnBoard(c) || (*f.board)[c] != kEmpty) continue;
    const bool may = (LegalMaskAt(c, *f.board) & 2) != 0;
    legal += may;
    const std::string words = DescribeTarget(f, CellTarget(c));
    offered += words.find("Red may place here") != std::string::npos;
    EXPECT_EQ(words.find("may place here") != std::string::npos, may) << words;
  }
  EXPECT_EQ(offered, legal);
  EXPECT_GT(legal, 0);
}

TEST(Describe, TheResultIsTheWinnerByTheCounters) {
  Session s;
  s.Click(KindButton(1, 1));
  s.Click(KindButton(2, 1));
  s.Click(kTopButton);
  s.TickUntilState(K::kGameOver);
  const K& f = s.form();
  ASSERT_EQ(f.state, K::kGameOver);
  const auto& count = *f.panelCount;
  const std::string want = count[1] > count[2]   ? "Game over: Blue wins."
                           : count[2] > count[1] ? "Game over: Red wins."
                                                 : "Game over: drawn.";
  const std::string state = DescribeState(f);
  EXPECT_EQ(state.rfind(want, 0), 0u) << state;
  EXPECT_NE(state.find("Last move: "), std::string::npos) << state;
}

}  // namespace
}  // namespace lumovar::testing
