/*
 * Checks how keys travel over the board and the buttons, and how KeyPointer turns them into mouse
 * input for a form. The KeyMap tests call the mapping functions directly: ArrowFrom for steps,
 * TargetCentre and TargetAt for the way between targets and pixels, PlaceOfCell for positions in
 * words. The KeyPointerTest tests send keys through a KeyPointer and a FormHost to a recording
 * form. There the order of the calls matters, because the pointer keeps its target and its place
 * in each group from one key to the next.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "screen/hit_test.h"

namespace lumovar {
namespace {

// Lists the cells in ascending order, leaving out the slots of the rectangular numbering that lie
// outside the star.
std::vector<Cell> OnBoardCells() {
  std::vector<Cell> cells;
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) cells.push_back(c);
  return cells;
}

constexpr Key kArrows[] = {Key::kLeft, Key::kRight, Key::kUp, Key::kDown};

TEST(KeyMap, EveryArrowFromEveryCellLeadsToACellOfTheRightRowOrStays) {
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_EQ(OnBoardCells().size(), 108u);
  for (const Cell c : OnBoardCells()) {
    // Cells are numbered row by row, so dividing by kColumns gives the row, counted from 0.
    const int row = c / kColumns;
    for (const Key k : kArrows) {
      const KeyTarget to = ArrowFrom({KeyGroup::kBoard, c}, k);
      ASSERT_EQ(to.group, KeyGroup::kBoard);
      ASSERT_TRUE(IsOnBoard(to.id)) << "cell " << c << " arrow " << static_cast<int>(k) << " gives " << to.id;
      const int toRow = to.id / kColumns;
      if (k == Key::kLeft || k == Key::kRight) {
        EXPECT_EQ(toRow, row) << c;
        // One step along the row, in the key's direction, or no step.
        const int step = to.id - c;
        // Left from 104 may give 103 or stay at 104, nothing else; staying is accepted here at any
        // cell, and the edge cases below pin down where it happens.
        EXPECT_TRUE(step == 0 || step == (k == Key::kLeft ? -1 : 1)) << c << " -> " << to.id;
      } else {
        const int wanted = row + (k == Key::kUp ? -1 : 1);
        // Up from row 0 wants row -1 and Down from the last row wants kRows; both must leave the
        // cell unchanged instead of wrapping round.
        if (wanted < 0 || wanted >= kRows) EXPECT_EQ(to.id, c);
        else EXPECT_EQ(toRow, wanted) << c;
      }
    }
  }
}

// A search from each start follows all four arrows. Starting from every cell matters because a
// step need not be reversible: Up from 58 gives 45, but Down from 45 gives 64.
TEST(KeyMap, RepeatedArrowsReachEveryCellFromAnyCell) {
  const std::vector<Cell> cells = OnBoardCells();
  for (const Cell start : cells) {
    std::set<Cell> seen{start};
    std::vector<Cell> todo{start};
    while (!todo.empty()) {
      const Cell c = todo.back();
      todo.pop_back();
      for (const Key k : kArrows) {
        const Cell next = ArrowFrom({KeyGroup::kBoard, c}, k).id;
        // insert reports true only for a cell not seen before, so each cell is queued once and the
        // search ends.
        if (seen.insert(next).second) todo.push_back(next);
      }
    }
    ASSERT_EQ(seen.size(), cells.size()) << "from cell " << start;
  }
}

TEST(KeyMap, EdgesOfTheStar) {
  struct Case {
    Cell from;
    Key key;
    Cell to;
  };
  // 9 the top tip, 58 the left tip of row 3 (column 1), 45 row 2's first
  // cell (column 7), 218 the bottom tip.
  const Case cases[] = {
      {9, Key::kUp, 9},       {9, Key::kLeft, 9},      {9, Key::kDown, 28},  {58, Key::kLeft, 58},
      {58, Key::kUp, 45},     {58, Key::kDown, 78},    {74, Key::kRight, 74}, {74, Key::kUp, 49},
      {45, Key::kDown, 64},   {218, Key::kDown, 218},  {218, Key::kUp, 199},  {104, Key::kRight, 105},
      {153, Key::kDown, 178}, {153, Key::kUp, 135},
  };
  // With 19 columns to a row, 58 is 3 * 19 + 1. The row above begins at column 7, so Up lands on 2
  // * 19 + 7 = 45.
  for (const Case& c : cases)
    EXPECT_EQ(ArrowFrom({KeyGroup::kBoard, c.from}, c.key).id, c.to)
        << c.from << " key " << static_cast<int>(c.key);
}

TEST(KeyMap, ButtonArrowsStayInTheirGroup) {
  // Box numbers run through all groups: commands 0 and 1, player 1 from 2 to 8, player 2 from 9 to
  // 15. Right from 8 therefore stays at 8, although 9 is a box of the next group.
  EXPECT_EQ(ArrowFrom({KeyGroup::kPlayer1, 2}, Key::kLeft).id, 2);
  EXPECT_EQ(ArrowFrom({KeyGroup::kPlayer1, 2}, Key::kRight).id, 3);
  EXPECT_EQ(ArrowFrom({KeyGroup::kPlayer1, 8}, Key::kRight).id, 8);
  EXPECT_EQ(ArrowFrom({KeyGroup::kPlayer2, 9}, Key::kUp).id, 9);
  EXPECT_EQ(ArrowFrom({KeyGroup::kPlayer2, 15}, Key::kDown).id, 15);
  EXPECT_EQ(ArrowFrom({KeyGroup::kCommands, 0}, Key::kDown).id, 1);
  EXPECT_EQ(ArrowFrom({KeyGroup::kCommands, 1}, Key::kDown).id, 1);
  EXPECT_EQ(ArrowFrom({KeyGroup::kCommands, 1}, Key::kUp).id, 0);
}

// Keys act at a target's centre, so the centre must lead back to the same target; otherwise a key
// press would reach something else.
TEST(KeyMap, EachTargetsCentreHitsThatTarget) {
  Board board = kStartPosition;
  for (const Cell c : OnBoardCells()) {
    const KeyPoint p = TargetCentre({KeyGroup::kBoard, c});
    EXPECT_EQ(CellAtPoint(p.x, p.y), c);
    KeyTarget back;
    ASSERT_TRUE(TargetAt(p.x, p.y, &back));
    EXPECT_EQ(back, (KeyTarget{KeyGroup::kBoard, c}));
  }
  for (int box = 0; box < kButtonBoxCount; ++box) {
    const KeyGroup group = box < 2 ? KeyGroup::kCommands : box < 9 ? KeyGroup::kPlayer1 : KeyGroup::kPlayer2;
    const KeyPoint p = TargetCentre({group, box});
    // The hover code of a button is its box number plus 10, so box 15 gives 25.
    EXPECT_EQ(HoverCodeAt(p.x, p.y, board, 4), 10 + box) << "box " << box;
    KeyTarget back;
    ASSERT_TRUE(TargetAt(p.x, p.y, &back));
    EXPECT_EQ(back, (KeyTarget{group, box}));
  }
  KeyTarget none;
  EXPECT_FALSE(TargetAt(256, 10, &none));  // above the star
  EXPECT_FALSE(TargetAt(600, 10, &none));  // the panel, no button there
}

TEST(KeyMap, PlacesOfCellsInWords) {
  struct Case {
    Cell cell;
    CellPlace place;
  };
  // Row and position count from 1, and count is the number of cells in the row. Cell 104 is in row
  // 5 counted from 0, so its row here is 6, and it is the 7th of 13 cells.
  const Case cases[] = {{9, {1, 1, 1}}, {58, {4, 1, 17}}, {74, {4, 17, 17}}, {104, {6, 7, 13}}, {218, {12, 1, 1}}};
  for (const Case& c : cases) {
    const CellPlace p = PlaceOfCell(c.cell);
    EXPECT_EQ(p.row, c.place.row) << c.cell;
    EXPECT_EQ(p.position, c.place.position) << c.cell;
    EXPECT_EQ(p.count, c.place.count) << c.cell;
  }
}

// A form shaped like the game's that records what reaches its image.
class Recorder : public Form {
 public:
  ImageControl image;
  ShapeControl strip;
  Timer timer;
  std::vector<std::string> events;

  Recorder() {
    SetClientSize(768, 512);
    image.SetBounds(0, 0, 762, 512);
    strip.SetBounds(762, 0, 7, 512);
    SetControls(&image, &strip, &timer);
    image.OnMouseMove = [this](ShiftState, int x, int y) {
      events.push_back("move " + std::to_string(x) + " " + std::to_string(y));
    };
    // Any button but the left is logged as "right"; these tests send no middle button.
    image.OnMouseDown = [this](MouseButton b, ShiftState, int x, int y) {
      events.push_back(std::string(b == MouseButton::mbLeft ? "left " : "right ") + std::to_string(x) + " " +
                       std::to_string(y));
    };
  }
};

struct KeyPointerTest : ::testing::Test {
  Recorder form;
  // The host is built from the form, so the form must be declared before it. The clock can stand
  // still because no test here waits for a tick.
  FormHost host{form, [] { return std::int64_t{0}; }};
  KeyPointer keys;
};

TEST_F(KeyPointerTest, EnterMovesThenPressesAtTheCentreAndEscapeUsesTheRightButton) {
  EXPECT_FALSE(keys.shown());
  EXPECT_EQ(keys.Press(Key::kRight, host), KeyOutcome::kMoved);  // from cell 104
  EXPECT_EQ(keys.target(), (KeyTarget{KeyGroup::kBoard, 105}));
  EXPECT_TRUE(keys.shown());
  const KeyPoint p = TargetCentre({KeyGroup::kBoard, 105});
  const std::string at = std::to_string(p.x) + " " + std::to_string(p.y);
  EXPECT_EQ(keys.Press(Key::kPress, host), KeyOutcome::kPressed);
  EXPECT_EQ(keys.Press(Key::kRightPress, host), KeyOutcome::kPressed);
  // Each press sends its own move first, even when the pointer is already there, which makes five
  // events from three keys.
  EXPECT_EQ(form.events, (std::vector<std::string>{"move " + at, "move " + at, "left " + at, "move " + at,
                                                   "right " + at}));
}

TEST_F(KeyPointerTest, TabSkipsTheGroupsThatDoNotAnswer) {
  bool setup = true;
  // As the game: the kind-and-level buttons answer only in setup.
  keys.SetAnswers([&](int x, int y) {
    KeyTarget t;
    return TargetAt(x, y, &t) && (setup || t.group == KeyGroup::kBoard || t.group == KeyGroup::kCommands);
  });
  std::vector<KeyGroup> seen;
  for (int i = 0; i < 4; ++i) {
    keys.Press(Key::kNextGroup, host);
    seen.push_back(keys.target().group);
  }
  // Starting from the board, the fourth step comes back to it: the groups form a ring.
  EXPECT_EQ(seen, (std::vector<KeyGroup>{KeyGroup::kPlayer1, KeyGroup::kPlayer2, KeyGroup::kCommands,
                                         KeyGroup::kBoard}));
  setup = false;
  seen.clear();
  for (int i = 0; i < 2; ++i) {
    keys.Press(Key::kNextGroup, host);
    seen.push_back(keys.target().group);
  }
  // From the board, going back wraps round to the commands.
  keys.Press(Key::kPreviousGroup, host);
  seen.push_back(keys.target().group);
  EXPECT_EQ(seen, (std::vector<KeyGroup>{KeyGroup::kCommands, KeyGroup::kBoard, KeyGroup::kCommands}));
}

TEST_F(KeyPointerTest, TabReturnsToWhereTheKeysLeftAGroup) {
  keys.Press(Key::kLeft, host);  // cell 103
  keys.Press(Key::kNextGroup, host);
  keys.Press(Key::kRight, host);  // player 1's level-0 button
  keys.Press(Key::kNextGroup, host);
  keys.Press(Key::kNextGroup, host);
  // The third step from player 1 passes player 2 and the commands and arrives at the board again.
  keys.Press(Key::kNextGroup, host);
  EXPECT_EQ(keys.target(), (KeyTarget{KeyGroup::kBoard, 103}));
  keys.Press(Key::kNextGroup, host);
  // Box 3, where Right left it, and not the group's first box, 2.
  EXPECT_EQ(keys.target(), (KeyTarget{KeyGroup::kPlayer1, 3}));
}

TEST_F(KeyPointerTest, TheMouseTakesThePointerBackAndTheKeysTakeItUpWhereItIs) {
  keys.Press(Key::kDown, host);
  ASSERT_TRUE(keys.shown());
  // Only a difference is checked later, so the count may advance by any amount.
  const unsigned before = keys.changes();
  const KeyPoint top = TargetCentre({KeyGroup::kCommands, 0});
  keys.PointerMoved(top.x, top.y);
  EXPECT_FALSE(keys.shown());
  EXPECT_NE(keys.changes(), before);
  keys.Press(Key::kDown, host);
  // Down started from box 0 under the mouse, not from the board cell the keys had reached before.
  EXPECT_EQ(keys.target(), (KeyTarget{KeyGroup::kCommands, 1}));
  // From a point on no target the keys go on from where they were.
  keys.PointerMoved(600, 10);
  keys.Press(Key::kUp, host);
  EXPECT_EQ(keys.target(), (KeyTarget{KeyGroup::kCommands, 0}));
  // Reading keys neither move nor press.
  form.events.clear();
  EXPECT_EQ(keys.Press(Key::kReadState, host), KeyOutcome::kReadState);
  EXPECT_EQ(keys.Press(Key::kReadBoard, host), KeyOutcome::kReadBoard);
  EXPECT_TRUE(form.events.empty());
}

}  // namespace
}  // namespace lumovar
