// A long random stream of what a user and the timer can do to the form:
// moves anywhere (outside the image too), left, right and middle presses on
// cells, buttons and boxes, presses on the strip, and ticks. The sequencer's
// invariants must hold after every event, and nothing may crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <sstream>

#include "board/rules.h"
#include "game/tests/session.h"
#include "screen/hit_test.h"

namespace lumovar::testing {
namespace {

using K = TfrmKovMain;

bool KnownState(int s) {
  switch (s) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
    case 110: case 121: case 128: case 129:
      return true;
    default:
      return false;
  }
}

// The cursor each state shows: the hourglass while a computer is to move,
// the arrow with hourglass during an animation, the arrow otherwise.
Cursor CursorOf(int state) {
  return state == K::kComputerToMove ? crHourGlass : state == K::kFlipping ? crAppStart : crDefault;
}

TEST(RandomEvents, InvariantsHoldThroughAHundredThousandEvents) {
  std::mt19937 random(20240607);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::unique_ptr<Session> s = std::make_unique<Session>(true, 99);
  int games = 0, closes = 0, placements = 0, endings = 0;
  std::ostringstream trail;  // the last events, for a failure message

  auto point = [&]() -> ScreenPoint {
    // Weighted: the board most, the command buttons least (they end games).
    static std::discrete_distribution<int> where({20, 40, 6, 12, 10, 12});
    switch (where(random)) {
      case 0: return {pick(-100, 900), pick(-100, 650)};  // anywhere, outside included
      case 1: {                                             // a board cell
        Cell c;
        do c = pick(0, kSlots - 1); while (!IsOnBoard(c));
        return CellPoint(c);
      }
      case 2: return pick(0, 1) ? kTopButton : kBottomButton;
      case 3: return KindButton(pick(1, 2), pick(0, 6));
      case 4: {  // an edge of a button box, exactly
        const ButtonBox& b = ButtonBoxes()[pick(0, 15)];
        return {pick(0, 1) ? b.left : b.right - 1 + pick(0, 1), pick(b.top - 1, b.bottom)};
      }
      default: return {pick(0, 761), pick(0, 511)};
    }
  };

  int empty = 102;
  for (int event = 0; event < 100000; ++event) {
    TfrmKovMain& f = s->form();
    const int kind = pick(0, 99);
    if (kind < 45) {
      // Now and then a long run of ticks, so that games also reach their end.
      const int run = pick(0, 99) == 0 ? 400 : 1;
      for (int i = 0; i < run && !f.closed(); ++i) {
        const int before = f.state;
        trail << "tick ";
        if (!s->Tick()) break;
        if (before != K::kGameOver && f.state == K::kGameOver) ++endings;
        if (i > 0) ++event;
        ASSERT_EQ(s->Invariants(), "") << trail.str();
        if ((*f.panelCount)[0] < empty) ++placements;
        empty = (*f.panelCount)[0];
        if (trail.tellp() > 4000) trail.str("");
      }
    } else if (kind < 65) {
      const ScreenPoint p = point();
      trail << "move " << p.x << "," << p.y << " ";
      s->Move(p);
    } else if (kind < 97) {
      const ScreenPoint p = point();
      const int which = pick(0, 99);
      const MouseButton b = which < 90   ? MouseButton::mbLeft
                            : which < 95 ? MouseButton::mbRight
                                         : MouseButton::mbMiddle;
      // Mostly a move first, as a real pointer does; sometimes not.
      if (pick(0, 9) < 8) s->Move(p);
      trail << "press " << static_cast<int>(b) << " " << p.x << "," << p.y << " ";
      const int before = f.state;
      s->Press(b, p.x, p.y);
      if (before == K::kSetup && f.state == K::kTurnStarts) ++games;
      if (!f.closed()) {
        EXPECT_EQ(f.tmrTimer.enabled(), f.state > 100) << trail.str();
      }
    } else {
      trail << "strip ";
      const int bonus = f.strengthBonus;
      const bool timer = f.tmrTimer.enabled();
      s->Strip(pick(0, 1) ? MouseButton::mbLeft : MouseButton::mbRight);
      EXPECT_EQ(f.tmrTimer.enabled(), timer);
      if (f.state != K::kSetup) {
        EXPECT_EQ(f.strengthBonus, bonus);
      }
    }

    if (f.closed()) {
      ++closes;
      s = std::make_unique<Session>(true, 99 + closes);
      trail.str("");
      empty = 102;
      continue;
    }
    if ((*f.panelCount)[0] < empty) ++placements;
    empty = (*f.panelCount)[0];
    const std::string broken = s->Invariants();
    ASSERT_EQ(broken, "") << "after event " << event << ": " << trail.str();
    ASSERT_TRUE(KnownState(f.state)) << f.state;
    ASSERT_EQ(f.cursor(), CursorOf(f.state)) << "state " << f.state << " after " << trail.str();
    ASSERT_TRUE(f.hover == -1 || (f.hover >= 0 && f.hover <= 2) || (f.hover >= 10 && f.hover <= 25));
    if (f.state == K::kFlipping) {
      ASSERT_GE(f.flipCursor, 1);
      ASSERT_LT(f.flipCursor, kFlipListSize);
    }
    if (trail.tellp() > 4000) trail.str("");
  }
  // The stream really played: games started, panels placed, the window closed.
  EXPECT_GT(games, 50);
  EXPECT_GT(placements, 500);
  EXPECT_GT(closes, 5);
  EXPECT_GT(endings, 10);
  std::printf("%d games started, %d placements, %d games ended, %d windows closed\n", games, placements,
              endings, closes);
  RecordProperty("games", games);
  RecordProperty("placements", placements);
  RecordProperty("closes", closes);
  RecordProperty("endings", endings);
}

}  // namespace
}  // namespace lumovar::testing
