// Scripted sessions through the form's handlers, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "board/rules.h"
#include "game/tests/session.h"
#include "screen/layout.h"
#include "screen/palette.h"
#include "screen/tests/first_screen.h"

namespace lumovar::testing {
namespace {

using K = TfrmKovMain;
using Lines = std::vector<std::string>;

constexpr MouseButton kLeft = MouseButton::mbLeft;
constexpr MouseButton kRight = MouseButton::mbRight;
constexpr MouseButton kMiddle = MouseButton::mbMiddle;

// Reads the form's own image, so a pixel check sees what the handlers really painted and not just
// what they stored.
Color PixelAt(Session& s, ScreenPoint p) { return s.form().imgScreen.canvas().Pixel(p.x, p.y); }
Color SwatchOfLine(Session& s, int line) { return s.form().imgScreen.canvas().Pixel(550, 272 + 32 * line + 10); }

// Looks at kStartPosition, not at the session's current board. The cell it returns held that owner
// at the start; later in a game it may have been turned to the other colour, though it still holds
// a panel.
Cell FirstCellWith(Owner owner) {
  for (Cell c = 0; c < kSlots; ++c)
    if (kStartPosition[c] == owner) return c;
  return kNoCell;
}

// Player 1's legal cells at the start are 102, 106 and 142.
constexpr Cell kOpening = 102;
// An empty tip cell where nobody can place at the start.
constexpr Cell kIllegal = 9;

// Relies on player 1 still being kind 0, a person, as in a fresh session. The press leads to
// kTurnStarts and one tick later to kHumanToMove. The ASSERT macros need a void function, and a
// failure here returns from this helper alone: the calling test goes on.
void StartHumanGame(Session& s) {
  s.Click(kTopButton);
  ASSERT_EQ(s.form().state, K::kTurnStarts);
  ASSERT_TRUE(s.Tick());
  ASSERT_EQ(s.form().state, K::kHumanToMove);
}

// Makes both players computers, kind 1 (level 0) unless told otherwise. It stops at kTurnStarts
// without ticking, so a caller still has to tick before anybody moves. The kinds must be clicked
// before the top button, because kind buttons are dead outside setup.
void StartComputerGame(Session& s, int kind1 = 1, int kind2 = 1) {
  s.Click(KindButton(1, kind1));
  s.Click(KindButton(2, kind2));
  s.Click(kTopButton);
  ASSERT_EQ(s.form().state, K::kTurnStarts);
}

TEST(FirstScreen, FormCreateLeavesSetupWithEveryFieldInPlace) {
  Session s;
  TfrmKovMain& f = s.form();
  EXPECT_EQ(f.caption(), "Lumovar");
  EXPECT_EQ(f.clientWidth(), 768);
  EXPECT_EQ(f.clientHeight(), 512);
  const Bounds image = f.imgScreen.bounds();
  // Comparing vectors puts all four numbers into one failure message.
  EXPECT_EQ(std::vector<int>({image.left, image.top, image.width, image.height}),
            std::vector<int>({0, 0, 762, 512}));
  const Bounds strip = f.Shape1.bounds();
  EXPECT_EQ(std::vector<int>({strip.left, strip.top, strip.width, strip.height}),
            std::vector<int>({762, 0, 7, 512}));
  EXPECT_EQ(f.Shape1.penColor(), kBackgroundGreen);
  EXPECT_EQ(f.Shape1.brushColor(), kBackgroundGreen);
  EXPECT_FALSE(f.tmrTimer.enabled());
  EXPECT_EQ(f.tmrTimer.interval(), 50);
  EXPECT_EQ(*f.board, kStartPosition);
  // Index 0 counts the empty cells, 1 and 2 the panels of each player. Together they cover the
  // whole board: 102 + 3 + 3 = 108 cells, a sum that every placement and flip has to keep.
  EXPECT_EQ(*f.panelCount, (std::array<std::int32_t, 3>{102, 3, 3}));
  // Indexed by player number, so slot 0 belongs to nobody and holds -1. Kind 0 is a person and
  // kind 1 the level-0 computer.
  EXPECT_EQ(*f.playerKind, (std::array<std::int32_t, 3>{-1, 0, 1}));
  EXPECT_EQ(f.turn, 1);
  EXPECT_EQ(f.state, K::kSetup);
  EXPECT_EQ(f.savedState, 0);
  EXPECT_EQ(f.savedCursor, crDefault);
  EXPECT_EQ(f.hover, 0);
  // No mark has been drawn yet, hence a value that differs from hover.
  EXPECT_EQ(f.prevHover, -1);
  EXPECT_EQ(f.messageLine, 0);
  EXPECT_EQ(f.flipCursor, 0);
  EXPECT_EQ(f.strengthBonus, 0);
  EXPECT_EQ(f.cursor(), crDefault);
  EXPECT_FALSE(f.closed());
}

TEST(FirstScreen, ShowsTheStartingPositionTheCountersTheKindsAndTheSelection) {
  Session s;
  // Start-up draws exactly the screen the drawing routines define as first.
  Canvas expected;
  Screen screen(expected, TestFont());
  DrawFirstScreen(screen);
  const Canvas& actual = s.form().imgScreen.canvas();
  // The two size checks are fatal on purpose: the comparison below walks 762 * 512 raw pixels and
  // would run past the end of a smaller image.
  ASSERT_EQ(actual.width(), 762);
  ASSERT_EQ(actual.height(), 512);
  EXPECT_TRUE(std::equal(actual.pixels(), actual.pixels() + 762 * 512, expected.pixels()));

  std::map<std::pair<int, int>, std::string> last;  // the last text at each place
  // Later records overwrite earlier ones at the same place, which leaves the text a viewer would
  // see. Looking up a place where nothing was written yields an empty string, so a missing text
  // fails its comparison instead of crashing.
  for (const TextRecord& r : s.log()) last[{r.x, r.y}] = r.text;
  EXPECT_EQ((last[{552, 38}]), "MAN");
  EXPECT_EQ((last[{552, 102}]), "COM");
  EXPECT_EQ((last[{552, 126}]), "LV0");
  EXPECT_EQ((last[{632, 192}]), "102");
  // Counter texts are three characters wide, so a single digit comes with two leading blanks.
  EXPECT_EQ((last[{632, 40}]), "  3");
  EXPECT_EQ((last[{632, 104}]), "  3");
  EXPECT_EQ((last[{540, 272}]), "SELECT PLAYER !!");
  EXPECT_EQ((last[{544, 400}]), "ＧＡＭＥ");
  EXPECT_EQ((last[{544, 440}]), "Ｅ Ｎ Ｄ");
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) {
      // Slots off the board are skipped: the array has more slots than the board has cells, and
      // those have no panel colour to compare.
      EXPECT_EQ(PixelAt(s, CellPoint(c)), OwnerColor(kStartPosition[c])) << c;
    }
  EXPECT_EQ(PixelAt(s, {600, 60}), kCyan);  // player 1's turn strip lit
  // Plain red means not lit. When player 2 is to move this strip turns yellow and player 1's goes
  // from cyan to plain blue.
  EXPECT_EQ(PixelAt(s, {600, 120}), kRed);
}

TEST(Setup, TheTopButtonOrAnyBoardCellStartsTheGame) {
  // The two cells are an empty one where no placement is legal and one holding a red panel, so
  // what the cell contains is shown not to matter during setup. Each point gets a fresh session.
  for (ScreenPoint p : {kTopButton, CellPoint(kIllegal), CellPoint(FirstCellWith(2))}) {
    Session s;
    // The log only grows. Remembering its length before an action lets the later queries look at
    // just the text which that action drew.
    const std::size_t mark = s.log().size();
    s.Click(p);
    TfrmKovMain& f = s.form();
    EXPECT_EQ(f.state, K::kTurnStarts);
    EXPECT_TRUE(f.tmrTimer.enabled());
    EXPECT_EQ(s.TopCaptionSince(mark), "NEW GAME");
    EXPECT_EQ(f.messageLine, 0);
    ASSERT_TRUE(s.Tick());
    EXPECT_EQ(f.state, K::kHumanToMove);
    EXPECT_EQ(s.MessagesSince(mark), (Lines{"0@TURN !", "1 Put Panel !"}));
    EXPECT_EQ(SwatchOfLine(s, 0), kBlue);
    EXPECT_EQ(f.messageLine, 1);
    EXPECT_EQ(f.cursor(), crDefault);
    // The ticks that go on arriving while a human thinks change nothing.
    const std::size_t quiet = s.log().size();
    // The timer is still running at this point, which is why each Tick must succeed. It takes the
    // next press on the board to stop it.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(s.Tick());
    EXPECT_EQ(s.log().size(), quiet);
    EXPECT_EQ(f.state, K::kHumanToMove);
  }
}

TEST(HumanMove, APlacementIsAnimatedOnePanelPerTick) {
  Session s;
  StartHumanGame(s);
  TfrmKovMain& f = s.form();
  Board after = kStartPosition;
  FlipList record;
  // Works out the expected result with the rules alone: after becomes the final position and
  // record lists the turned cells.
  PlaceAndFlip(kOpening, 1, after, record);
  std::vector<Cell> turned;
  // The turned cells start at index 1 and end at the first kNoCell. The order matters, because the
  // animation below is expected to follow it.
  for (int i = 1; record[i] != kNoCell; ++i) turned.push_back(record[i]);
  ASSERT_FALSE(turned.empty());

  s.Click(CellPoint(kOpening));
  EXPECT_EQ(f.state, K::kFlipping);
  EXPECT_TRUE(f.tmrTimer.enabled());
  EXPECT_EQ(f.cursor(), crAppStart);
  EXPECT_EQ(*f.board, after);  // the board changes at once...
  // The placed panel is counted at once, giving 102 - 1 = 101 empty and 3 + 1 = 4 blue. Red stays
  // at 3 until the first turned panel is animated.
  EXPECT_EQ(*f.panelCount, (std::array<std::int32_t, 3>{101, 4, 3}));  // ...the counters catch up
  EXPECT_EQ(f.messageLine, 0);
  EXPECT_EQ(PixelAt(s, CellPoint(kOpening)), kBlue);
  // The board array already holds these cells as blue while the image still shows red. Code that
  // reads the board during kFlipping sees the finished move, not the picture.
  for (Cell c : turned) EXPECT_EQ(PixelAt(s, CellPoint(c)), kRed);

  for (std::size_t i = 0; i < turned.size(); ++i) {
    ASSERT_TRUE(s.Tick());
    EXPECT_EQ(f.state, K::kFlipping);
    EXPECT_EQ(f.cursor(), crAppStart);
    // Each tick moves one panel from red to blue: after the first tick (i = 0) the counters read 4
    // + 0 + 1 = 5 and 3 - 0 - 1 = 2. The empty count stays at 101, since turning a panel empties
    // no cell.
    EXPECT_EQ((*f.panelCount)[1], 4 + static_cast<int>(i) + 1);
    EXPECT_EQ((*f.panelCount)[2], 3 - static_cast<int>(i) - 1);
    EXPECT_EQ((*f.panelCount)[0], 101);
    EXPECT_EQ(PixelAt(s, CellPoint(turned[i])), kBlue);
    // The next panel must still be red, otherwise two could turn in one tick without being
    // noticed. The last one has no successor to look at.
    if (i + 1 < turned.size()) {
      EXPECT_EQ(PixelAt(s, CellPoint(turned[i + 1])), kRed);
    }
  }
  // A move that turns n panels takes n + 2 ticks from the press to the next turn: n flips, this
  // tick for the end marker, and one more for the hand-over.
  ASSERT_TRUE(s.Tick());  // the end marker: the arrow again
  EXPECT_EQ(f.state, K::kMoveFinished);
  EXPECT_EQ(f.cursor(), crDefault);

  const std::size_t mark = s.log().size();
  ASSERT_TRUE(s.Tick());  // hand-over to the computer
  EXPECT_EQ(f.turn, 2);
  EXPECT_EQ(f.state, K::kComputerToMove);
  EXPECT_EQ(f.cursor(), crHourGlass);
  EXPECT_EQ(s.MessagesSince(mark), (Lines{"0@TURN !", "1 THINKING..."}));
  // The swatch carries the colour of the player now to move, red for player 2.
  EXPECT_EQ(SwatchOfLine(s, 0), kRed);
  EXPECT_EQ(PixelAt(s, {600, 60}), kBlue);
  EXPECT_EQ(PixelAt(s, {600, 120}), kYellow);

  ASSERT_TRUE(s.Tick());  // the level-0 computer places at random
  EXPECT_EQ(f.state, K::kFlipping);
  EXPECT_EQ(f.cursor(), crAppStart);
  // The computer's placement follows the same rule as a person's: the empty count drops at once,
  // from 101 to 100, before anything is turned.
  EXPECT_EQ((*f.panelCount)[0], 100);
  EXPECT_TRUE(s.levelsAsked().empty());  // level 0 never searches
}

// A position from a game played at random from the start, its mover and a
// placement there that turns exactly three panels.
struct ThreePanelPlacement {
  // The position before the placement, so a test can set it up and then make the move itself.
  Board board;
  int mover;
  Cell cell;
  FlipList record;
};

// Plays random legal games and tries every legal placement of each position until one turns
// exactly three panels. The fixed seed and the plain modulo, instead of a library distribution,
// make the search give the same result on every run and standard library.
ThreePanelPlacement FindThreePanelPlacement() {
  std::mt19937 rng(7);
  Board b = kStartPosition;
  int mover = 1;
  for (int placements = 0; placements < 100000; ++placements) {
    std::vector<Cell> legal;
    for (Cell c = 0; c < kSlots; ++c)
      if (b[c] == kEmpty && (LegalMaskAt(c, b) & mover)) legal.push_back(c);
    // Without a legal cell the mover passes. If the opponent has none either the game is over and
    // a new one begins from the start position. The mover is swapped in both cases, and the round
    // still counts towards the loop's limit.
    if (legal.empty()) {
      if (LegalMovers(b) == 0) b = kStartPosition;
      mover = 3 - mover;
      continue;
    }
    for (Cell c : legal) {
      // Tries the placement on a copy, so b stays unchanged for the next candidate and for the
      // returned position.
      Board after = b;
      FlipList record;
      PlaceAndFlip(c, mover, after, record);
      if (record[1] != kNoCell && record[2] != kNoCell && record[3] != kNoCell && record[4] == kNoCell)
        return {b, mover, c, record};
    }
    // No candidate fitted, so one random legal placement carries the game on to a new position. 3
    // - mover switches between players 1 and 2.
    PlaceAndFlip(legal[rng() % legal.size()], mover, b);
    mover = 3 - mover;
  }
  // ADD_FAILURE records the failure and carries on. FAIL would contain a bare return, which does
  // not compile in a function that returns a value.
  ADD_FAILURE() << "no placement that turns three panels";
  return {};
}

// Whether counter i's box on the form's image is exactly what drawing the
// value there paints.
::testing::AssertionResult CounterShows(Session& s, int index, int value) {
  // Draws the wanted value alone on a separate canvas. Only the counter's own box is compared, so
  // whatever else is on the form's image does not matter.
  Canvas expected;
  Screen screen(expected, TestFont());
  screen.DrawCounter(index, value);
  const Canvas& actual = s.form().imgScreen.canvas();
  for (int y = kCounterTop[index]; y < kCounterTop[index] + kCounterHeight; ++y)
    for (int x = kCounterLeft; x < kCounterRight; ++x)
      if (actual.Pixel(x, y) != expected.Pixel(x, y)) {
        // Only for the failure message: walking the whole log and overwriting leaves the most
        // recent text written at this counter's place.
        std::string last = "nothing";
        for (const TextRecord& r : s.log())
          if (r.x == kCounterTextX && r.y == kCounterTop[index]) last = "\"" + r.text + "\"";
        return ::testing::AssertionFailure() << "counter " << index << " does not show " << value
                                             << " (its last text was " << last << ")";
      }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult CountersShow(Session& s, std::array<std::int32_t, 3> values) {
  // Stops at the first counter that is wrong and passes its message on.
  for (int i = 0; i < 3; ++i)
    if (auto r = CounterShows(s, i, values[i]); !r) return r;
  return ::testing::AssertionSuccess();
}

TEST(HumanMove, ThreeTurnedPanelsMoveOneCounterStepPerTick) {
  const ThreePanelPlacement p = FindThreePanelPlacement();
  ASSERT_NE(p.cell, kNoCell);
  // The mover found by the search can be either player, so the test names both sides relative to
  // the move instead of assuming blue.
  const int mover = p.mover, opponent = 3 - p.mover;
  Session s;
  s.Click(KindButton(2, 0));  // two people: nothing moves on its own
  StartHumanGame(s);
  TfrmKovMain& f = s.form();
  // The position on the board, the counters and the screen, the mover to move.
  *f.board = p.board;
  std::array<std::int32_t, 3> counts{};
  // Counted from the board that was just assigned, so this has to come after that assignment.
  for (Owner o = 0; o < 3; ++o) counts[o] = s.BoardCount(o);
  *f.panelCount = counts;
  f.turn = mover;
  // Writing to the board array paints nothing. Without this redraw the image would still show the
  // start position, and the pixel checks on cells that are not yet turned would compare against
  // the wrong picture.
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) f.screen().DrawCell(c, p.board[c]);
  for (int i = 0; i < 3; ++i) f.screen().DrawCounter(i, counts[i]);
  ASSERT_TRUE(CountersShow(s, counts));

  s.Click(CellPoint(p.cell));
  ASSERT_EQ(f.state, K::kFlipping);
  // The placed panel counts at once, the turned ones not yet.
  counts[mover] += 1;
  // From here on counts is the test's own running tally. It is compared with both the form's
  // numbers and the painted digits, which could drift apart independently.
  counts[0] -= 1;
  EXPECT_EQ(*f.panelCount, counts);
  EXPECT_TRUE(CountersShow(s, counts)) << "right after the placement";
  EXPECT_EQ(PixelAt(s, CellPoint(p.cell)), OwnerColor(mover));

  // Index 0 of the record is not a turned panel, so i serves both as the tick number and as the
  // index of the panel turned on that tick.
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(s.Tick());
    counts[mover] += 1;
    counts[opponent] -= 1;
    EXPECT_EQ(f.state, K::kFlipping) << "tick " << i;
    EXPECT_EQ(*f.panelCount, counts) << "tick " << i;
    EXPECT_TRUE(CountersShow(s, counts)) << "tick " << i;
    // In the record's order: this one turned, the next one not yet.
    EXPECT_EQ(PixelAt(s, CellPoint(p.record[i])), OwnerColor(mover)) << "tick " << i;
    if (i < 3) {
      EXPECT_EQ(PixelAt(s, CellPoint(p.record[i + 1])), OwnerColor(opponent)) << "tick " << i;
    }
  }

  const std::size_t mark = s.log().size();
  ASSERT_TRUE(s.Tick());  // the cursor tick
  EXPECT_EQ(f.state, K::kMoveFinished);
  EXPECT_EQ(f.cursor(), crDefault);
  // This tick changes the cursor and the state but draws no text. The log mark taken before it
  // therefore also serves the message tick that follows.
  EXPECT_EQ(s.log().size(), mark);
  EXPECT_TRUE(CountersShow(s, counts)) << "cursor tick";

  ASSERT_TRUE(s.Tick());  // the message tick
  // The position came from a search, so the move may be followed by the opponent's turn, a pass or
  // the end of the game. Both players are people, so the computer's state is not among the
  // outcomes.
  EXPECT_TRUE(f.state == K::kHumanToMove || f.state == K::kGameOver) << f.state;
  const Lines messages = s.MessagesSince(mark);
  EXPECT_FALSE(messages.empty());
  EXPECT_EQ(*f.panelCount, counts);
  EXPECT_TRUE(CountersShow(s, counts)) << "message tick";
  // Once the animation is over the counters have caught up with the board, which held the final
  // position since the press.
  for (Owner o = 0; o < 3; ++o) EXPECT_EQ(counts[o], s.BoardCount(o));
}

TEST(HumanMove, AnIllegalCellIsRefusedOnTheInstructionLineEveryTime) {
  Session s;
  StartHumanGame(s);
  TfrmKovMain& f = s.form();
  // The second attempt makes sure that a refusal is written again even though the line already
  // shows one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::size_t mark = s.log().size();
    s.Click(CellPoint(kIllegal));
    EXPECT_EQ(s.MessagesSince(mark), Lines{"1 Don't put !"}) << attempt;
    EXPECT_EQ(f.state, K::kHumanToMove);
    // The refusal takes the place of the instruction and uses no new line, so repeated refusals do
    // not run down the message area.
    EXPECT_EQ(f.messageLine, 1);
    EXPECT_FALSE(f.tmrTimer.enabled());
    EXPECT_EQ(*f.board, kStartPosition);
  }
  // The line was cleared first: it shows the refusal alone.
  Canvas expected;
  Screen screen(expected, TestFont());
  screen.ShowMessageLine("Put Panel !", 1, 0);
  screen.ShowMessageLine("Don't put !", 1, 1);
  for (int y = 304; y < 328; ++y)
    for (int x = 540; x < 732; ++x)
      ASSERT_EQ(f.imgScreen.canvas().Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
}

TEST(HumanMove, APressThatLandsOnNoEmptyCellDoesNothing) {
  // The action comes from the last move (an empty cell), the cell from the
  // press itself: off the grid, an off-board slot, or a panel.
  const ScreenPoint presses[] = {{256, 10}, {0, 200}, {256, 22}, CellPoint(FirstCellWith(1))};
  for (ScreenPoint p : presses) {
    Session s;
    StartHumanGame(s);
    // Sets hover to 0, an empty cell, and so makes the form expect a placement. The Press below
    // sends no move of its own, which keeps that value although the press lands elsewhere. Click
    // would not do here.
    s.Move(CellPoint(kOpening));
    ASSERT_EQ(s.form().hover, 0);
    const std::size_t mark = s.log().size();
    s.Press(kLeft, p.x, p.y);
    EXPECT_EQ(s.form().state, K::kHumanToMove) << p.x << "," << p.y;
    // Not even a refusal is written, unlike a press on a real empty cell where placing is illegal.
    EXPECT_EQ(s.log().size(), mark);
    EXPECT_EQ(*s.form().board, kStartPosition);
    EXPECT_EQ(*s.form().panelCount, (std::array<std::int32_t, 3>{102, 3, 3}));
  }
}

TEST(HumanMove, OtherPressesOnTheBoardOnlyTouchTheTimer) {
  Session s;
  StartHumanGame(s);
  TfrmKovMain& f = s.form();
  const std::size_t mark = s.log().size();
  s.Click(CellPoint(FirstCellWith(2)));  // a panel: ignored without a message
  s.Click(CellPoint(kOpening), kMiddle);
  EXPECT_EQ(s.log().size(), mark);
  EXPECT_EQ(f.state, K::kHumanToMove);
  // The timer was left running when the human's turn began, so it is the presses above that
  // stopped it.
  EXPECT_FALSE(f.tmrTimer.enabled());
  // In a timer-driven state the press restarts the timer and nothing else.
  s.Click(CellPoint(kOpening));
  ASSERT_EQ(f.state, K::kFlipping);
  const std::uint64_t starts = f.tmrTimer.starts();
  s.Click(CellPoint(kOpening), kMiddle);
  EXPECT_EQ(f.state, K::kFlipping);
  EXPECT_TRUE(f.tmrTimer.enabled());
  // enabled() is true before and after and could not tell a restart from no action. The number of
  // starts can.
  EXPECT_EQ(f.tmrTimer.starts(), starts + 1);
}

// ---- Every cell of the command table ----

enum class How { kTop, kBottom, kRight, kBoardEmpty, kBoardPanel };

// kBoardEmpty and kBoardPanel take their cells from the start position. The panel cell stays valid
// in a running game, because panels change colour but do not leave the board. The empty one may be
// filled in a long game.
void Do(Session& s, How how) {
  switch (how) {
    case How::kTop: s.Click(kTopButton); break;
    case How::kBottom: s.Click(kBottomButton); break;
    case How::kRight: s.Click(kTopButton, kRight); break;  // a right press anywhere is the bottom button
    case How::kBoardEmpty: s.Click(CellPoint(kIllegal)); break;
    case How::kBoardPanel: s.Click(CellPoint(FirstCellWith(2))); break;
  }
}

// Brings a fresh session to a state, by the road a user would take:
// "1@121" is the NEW GAME prompt raised during the flip animation.
void Reach(Session& s, const std::string& where) {
  // A name with '@' is handled by recursion: "1@121" first reaches 121, then presses the top
  // button because the first character is '1'. With '2' it is the bottom button. This path returns
  // before the state check at the end, so the table test relies on its own comparisons.
  TfrmKovMain& f = s.form();
  const auto at = where.find('@');
  if (at != std::string::npos) {
    Reach(s, where.substr(at + 1));
    Do(s, where[0] == '1' ? How::kTop : How::kBottom);
    return;
  }
  const int target = std::stoi(where);
  switch (target) {
    case K::kSetup: break;
    case K::kTurnStarts: s.Click(kTopButton); break;
    case K::kHumanToMove: StartHumanGame(s); break;
    // Player 1 becomes a level-0 computer, so the first tick already leads to the computer's turn
    // and no human move is needed.
    case K::kComputerToMove:
      s.Click(KindButton(1, 1));
      s.Click(kTopButton);
      s.Tick();
      break;
    case K::kFlipping:
      StartHumanGame(s);
      s.Click(CellPoint(kOpening));
      break;
    case K::kMoveFinished:
      Reach(s, "121");
      s.TickUntilState(K::kMoveFinished);
      break;
    // Plays a whole game between two level-0 computers, the only way here to get a real end of
    // game together with its final board and counters.
    case K::kGameOver:
      StartComputerGame(s);
      s.TickUntilState(K::kGameOver);
      break;
    case K::kEndPromptAfterGame:
      Reach(s, "3");
      Do(s, How::kBottom);
      break;
    case K::kEndPromptInSetup: Do(s, How::kBottom); break;
    // Without a part after '@' the prompt is raised from a human's turn. The nested call did the
    // work, so this returns at once.
    case K::kNewGamePrompt: Reach(s, "1@0"); return;
    case K::kEndPromptInGame: Reach(s, "2@0"); return;
    default: FAIL() << where;
  }
  ASSERT_EQ(f.state, target) << where;
}

// Not the number of any state, so it cannot be confused with an expected value.
constexpr int kDontCare = -99;
// Also not a state: closing is recognised by closed() and by the released arrays, and f.state is
// not compared in that case.
constexpr int kClosed = -1;

struct CommandCase {
  // The name that Reach understands, a state number or a prompt followed by '@' and the state it
  // was raised in.
  const char* from;
  How how;
  int state;            // afterwards; kClosed when the window closed
  int savedState;       // kDontCare, or its value afterwards
  const char* caption;  // the top caption drawn by the press, "" for none
  const char* line0;    // the first message line drawn by the press, "" for none
  Cursor cursor;
};

constexpr const char* kYes = "Ｙ Ｅ Ｓ";
constexpr const char* kNewQ = "0 NEW GAME ?";
constexpr const char* kEndQ = "0 Ｅ Ｎ Ｄ？";
constexpr const char* kSelect = "0 SELECT PLAYER !!";

// As an example of reading a row, {"1@110", kBottom, kComputerToMove, kDontCare, "NEW GAME", "",
// crHourGlass} goes to the computer's turn, raises the NEW GAME prompt and answers no. State 110
// and its hourglass come back, the caption is restored and no message line is written. Each pair
// of from and how may appear once, since the test's name is built from it.
const CommandCase kCommandCases[] = {
    // A human to move: either prompt, the game held, resumed later at the turn start.
    {"0", How::kTop, K::kNewGamePrompt, K::kTurnStarts, kYes, kNewQ, crDefault},
    {"0", How::kBottom, K::kEndPromptInGame, K::kTurnStarts, kYes, kEndQ, crDefault},
    {"0", How::kRight, K::kEndPromptInGame, K::kTurnStarts, kYes, kEndQ, crDefault},
    {"0", How::kBoardPanel, K::kHumanToMove, kDontCare, "", "", crDefault},
    // The timer-driven states: either prompt, resumed in the same state.
    {"110", How::kTop, K::kNewGamePrompt, 110, kYes, kNewQ, crDefault},
    {"110", How::kRight, K::kEndPromptInGame, 110, kYes, kEndQ, crDefault},
    {"121", How::kTop, K::kNewGamePrompt, 121, kYes, kNewQ, crDefault},
    {"121", How::kBottom, K::kEndPromptInGame, 121, kYes, kEndQ, crDefault},
    {"128", How::kTop, K::kNewGamePrompt, 128, kYes, kNewQ, crDefault},
    {"128", How::kRight, K::kEndPromptInGame, 128, kYes, kEndQ, crDefault},
    {"129", How::kTop, K::kNewGamePrompt, 129, kYes, kNewQ, crDefault},
    {"129", How::kBottom, K::kEndPromptInGame, 129, kYes, kEndQ, crDefault},
    {"110", How::kBoardEmpty, K::kComputerToMove, kDontCare, "", "", crHourGlass},
    // "NEW GAME ?" answered: yes is a new game's setup; no (also a right press
    // or a left press on the board) resumes the saved state.
    {"1@0", How::kTop, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"1@0", How::kBottom, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"1@0", How::kRight, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"1@0", How::kBoardEmpty, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"1@0", How::kBoardPanel, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"1@110", How::kTop, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"1@110", How::kBottom, K::kComputerToMove, kDontCare, "NEW GAME", "", crHourGlass},
    {"1@121", How::kTop, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"1@121", How::kBoardPanel, K::kFlipping, kDontCare, "NEW GAME", "", crAppStart},
    {"1@128", How::kTop, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"1@128", How::kRight, K::kMoveFinished, kDontCare, "NEW GAME", "", crDefault},
    {"1@129", How::kTop, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"1@129", How::kBottom, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    // "Ｅ Ｎ Ｄ？" during a game answered: yes closes, no resumes.
    {"2@0", How::kTop, kClosed, kDontCare, "", "", crDefault},
    {"2@0", How::kBottom, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"2@0", How::kRight, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"2@0", How::kBoardEmpty, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"2@110", How::kTop, kClosed, kDontCare, "", "", crDefault},
    {"2@110", How::kRight, K::kComputerToMove, kDontCare, "NEW GAME", "", crHourGlass},
    {"2@121", How::kTop, kClosed, kDontCare, "", "", crDefault},
    {"2@121", How::kBottom, K::kFlipping, kDontCare, "NEW GAME", "", crAppStart},
    {"2@128", How::kTop, kClosed, kDontCare, "", "", crDefault},
    {"2@128", How::kBoardPanel, K::kMoveFinished, kDontCare, "NEW GAME", "", crDefault},
    {"2@129", How::kTop, kClosed, kDontCare, "", "", crDefault},
    {"2@129", How::kBottom, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    // Game over: the top button goes straight to setup, the bottom one asks.
    {"3", How::kTop, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"3", How::kBottom, K::kEndPromptAfterGame, kDontCare, kYes, kEndQ, crDefault},
    {"3", How::kRight, K::kEndPromptAfterGame, kDontCare, kYes, kEndQ, crDefault},
    {"3", How::kBoardPanel, K::kGameOver, kDontCare, "", "", crDefault},
    // Setup: the top button or the board starts, the bottom one asks.
    {"4", How::kTop, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"4", How::kBoardEmpty, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"4", How::kBoardPanel, K::kTurnStarts, kDontCare, "NEW GAME", "", crDefault},
    {"4", How::kBottom, K::kEndPromptInSetup, kDontCare, kYes, kEndQ, crDefault},
    {"4", How::kRight, K::kEndPromptInSetup, kDontCare, kYes, kEndQ, crDefault},
    // "Ｅ Ｎ Ｄ？" after a game: yes closes, no is a new game's setup.
    {"5", How::kTop, kClosed, kDontCare, "", "", crDefault},
    {"5", How::kBottom, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"5", How::kRight, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"5", How::kBoardPanel, K::kEndPromptAfterGame, kDontCare, "", "", crDefault},
    // "Ｅ Ｎ Ｄ？" during setup: yes closes, no shows the selection again.
    {"6", How::kTop, kClosed, kDontCare, "", "", crDefault},
    {"6", How::kBottom, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"6", How::kRight, K::kSetup, kDontCare, "ＧＡＭＥ", kSelect, crDefault},
    {"6", How::kBoardEmpty, K::kEndPromptInSetup, kDontCare, "", "", crDefault},
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of CommandCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << "from " << c.from << " press " << static_cast<int>(c.how) << " -> " << c.state;
}

// Empty because each test builds its own Session; the class exists to carry the parameter.
class CommandTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandTable, PressDoesWhatTheTableSays) {
  const CommandCase& c = GetParam();
  Session s;
  Reach(s, c.from);
  TfrmKovMain& f = s.form();
  // Taken after Reach and before the press, as the rules further down depend on the state that the
  // press was made in.
  const int before = f.state;
  // Copies, not references: the press may reset these arrays, or release them when the window
  // closes.
  const Board boardBefore = *f.board;
  const auto kindsBefore = *f.playerKind;
  const std::size_t mark = s.log().size();
  Do(s, c.how);
  // This branch must come first and return, because after closing the three pointers are null and
  // the checks below dereference them.
  if (c.state == kClosed) {
    EXPECT_TRUE(f.closed());
    EXPECT_EQ(f.board, nullptr);
    EXPECT_EQ(f.panelCount, nullptr);
    EXPECT_EQ(f.playerKind, nullptr);
    EXPECT_FALSE(f.tmrTimer.enabled());
    return;
  }
  EXPECT_FALSE(f.closed());
  EXPECT_EQ(f.state, c.state);
  if (c.savedState != kDontCare) {
    EXPECT_EQ(f.savedState, c.savedState);
  }
  EXPECT_EQ(s.TopCaptionSince(mark), c.caption);
  const Lines lines = s.MessagesSince(mark);
  // Compares the first line only; a return to setup or a prompt may write more.
  EXPECT_EQ(lines.empty() ? "" : lines.front(), c.line0);
  EXPECT_EQ(f.cursor(), c.cursor);
  // The numbering carries meaning: 110, 121, 128 and 129 are driven by the timer, while 0 to 6
  // wait for the user. A new state has to be numbered on the proper side of 100.
  EXPECT_EQ(f.tmrTimer.enabled(), f.state > 100);
  EXPECT_EQ(*f.playerKind, kindsBefore);  // no command changes the kinds
  // Entering setup means a fresh game, except when it comes from the end prompt raised in setup
  // itself. Nothing had been played there, so the last branch just requires an unchanged board.
  if (c.state == K::kSetup && before != K::kEndPromptInSetup) {
    EXPECT_EQ(*f.board, kStartPosition);
    EXPECT_EQ(*f.panelCount, (std::array<std::int32_t, 3>{102, 3, 3}));
    EXPECT_EQ(f.turn, 1);
  } else {
    EXPECT_EQ(*f.board, boardBefore);
  }
  if (c.state == K::kNewGamePrompt || c.state == K::kEndPromptInGame) {
    EXPECT_EQ(f.messageLine, 0);
    // The prompt shows the arrow while the cursor of the held state is kept in savedCursor, from
    // where a "no" brings it back.
    EXPECT_EQ(f.savedCursor, before == K::kComputerToMove ? crHourGlass
                             : before == K::kFlipping      ? crAppStart
                                                           : crDefault);
  }
  const std::string broken = s.Invariants();
  EXPECT_EQ(broken, "");
}

std::string CaseName(const ::testing::TestParamInfo<CommandCase>& info) {
  // Indexed by the numeric value of How, so the order must match that enum.
  static const char* hows[] = {"Top", "Bottom", "Right", "BoardEmpty", "BoardPanel"};
  std::string from = info.param.from;
  // Test names may hold letters, digits and underscores but no '@'. The row "1@121" with
  // kBoardPanel becomes "From1_121_BoardPanel".
  std::replace(from.begin(), from.end(), '@', '_');
  return "From" + from + "_" + hows[static_cast<int>(info.param.how)];
}

INSTANTIATE_TEST_SUITE_P(EveryState, CommandTable, ::testing::ValuesIn(kCommandCases), CaseName);

TEST(Prompts, CancellingInAHumansTurnWritesTheTurnMessagesAgain) {
  Session s;
  Reach(s, "1@0");
  const std::size_t mark = s.log().size();
  Do(s, How::kBottom);
  // The prompt saved kTurnStarts instead of kHumanToMove. That makes this tick run the start of
  // the turn again and replace the question with the turn messages; resuming in state 0 would
  // leave them unwritten.
  ASSERT_TRUE(s.Tick());
  EXPECT_EQ(s.form().state, K::kHumanToMove);
  EXPECT_EQ(s.MessagesSince(mark), (Lines{"0@TURN !", "1 Put Panel !"}));
}

TEST(Prompts, ARightPressDuringAComputersAnimationHoldsItUntilCancelled) {
  Session s;
  StartComputerGame(s);
  TfrmKovMain& f = s.form();
  s.TickUntilState(K::kComputerToMove);
  ASSERT_TRUE(s.Tick());  // the computer places
  ASSERT_EQ(f.state, K::kFlipping);
  // flipCursor points at the panel to be turned next. The test needs one that is still pending,
  // since at the end marker the following tick would just restore the cursor.
  ASSERT_NE(flipList[f.flipCursor], kNoCell);
  const int mover = f.turn;
  // A copy, because the form changes this array in place during the animation.
  const auto counts = *f.panelCount;

  s.Click(CellPoint(kIllegal), kRight);
  EXPECT_EQ(f.state, K::kEndPromptInGame);
  EXPECT_EQ(f.cursor(), crDefault);
  EXPECT_EQ(f.savedCursor, crAppStart);
  EXPECT_FALSE(f.tmrTimer.enabled());
  EXPECT_FALSE(s.Tick());  // held: no tick arrives
  EXPECT_EQ(*f.panelCount, counts);

  // Read before the prompt is answered, so the tick after the resume is checked against the panel
  // that was pending when the game was held.
  const Cell next = flipList[f.flipCursor];
  s.Click(kBottomButton);  // " Ｎ  Ｏ "
  EXPECT_EQ(f.state, K::kFlipping);
  EXPECT_EQ(f.cursor(), crAppStart);
  EXPECT_TRUE(f.tmrTimer.enabled());
  ASSERT_TRUE(s.Tick());  // the animation goes on with the next panel
  EXPECT_EQ(PixelAt(s, CellPoint(next)), OwnerColor(mover));
  EXPECT_EQ((*f.panelCount)[mover], counts[mover] + 1);
  // The opponent loses the very panel that the mover gains, one step after the values held during
  // the prompt.
  EXPECT_EQ((*f.panelCount)[3 - mover], counts[3 - mover] - 1);
}

TEST(Prompts, NewGameKeepsTheChosenKinds) {
  Session s;
  s.Click(KindButton(2, 4));
  StartHumanGame(s);
  s.Click(CellPoint(kOpening));
  // Player 2 is the computer here, so this lets the human's animation finish and the turn pass
  // over.
  s.TickUntilState(K::kComputerToMove);
  s.Click(kTopButton);
  // Taken between the two presses: the first raises the prompt, the second answers it. The texts
  // collected below therefore come from the return to setup and not from the prompt.
  const std::size_t mark = s.log().size();
  s.Click(kTopButton);  // "Ｙ Ｅ Ｓ"
  TfrmKovMain& f = s.form();
  EXPECT_EQ(f.state, K::kSetup);
  EXPECT_EQ(*f.playerKind, (std::array<std::int32_t, 3>{-1, 0, 4}));
  EXPECT_EQ(*f.board, kStartPosition);
  EXPECT_EQ(f.cursor(), crDefault);
  // Magenta marks the selected kind of player 2 and cyan that of player 1. Unselected buttons show
  // plain red and blue.
  EXPECT_EQ(PixelAt(s, KindButton(2, 4)), kMagenta);
  EXPECT_EQ(PixelAt(s, KindButton(1, 0)), kCyan);
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) {
      ASSERT_EQ(PixelAt(s, CellPoint(c)), OwnerColor(kStartPosition[c])) << c;
    }
  std::map<std::pair<int, int>, std::string> last;
  // Starts at the mark, so texts drawn when the session was created cannot satisfy these checks by
  // accident.
  for (std::size_t i = mark; i < s.log().size(); ++i) last[{s.log()[i].x, s.log()[i].y}] = s.log()[i].text;
  EXPECT_EQ((last[{544, 400}]), "ＧＡＭＥ");
  EXPECT_EQ((last[{544, 440}]), "Ｅ Ｎ Ｄ");
  EXPECT_EQ((last[{632, 192}]), "102");
}

// ---- Player selection and the strength switch ----

TEST(Selection, AKindButtonSelectsItselfAndRewritesTheLabel) {
  Session s;
  TfrmKovMain& f = s.form();
  std::size_t mark = s.log().size();
  s.Click(KindButton(2, 4));
  EXPECT_EQ((*f.playerKind)[2], 4);
  EXPECT_EQ(PixelAt(s, KindButton(2, 4)), kMagenta);
  EXPECT_EQ(PixelAt(s, KindButton(2, 1)), kRed);
  std::vector<std::string> texts;
  for (std::size_t i = mark; i < s.log().size(); ++i)
    texts.push_back(std::to_string(s.log()[i].x) + "," + std::to_string(s.log()[i].y) + " " + s.log()[i].text);
  // The order is part of the check: the newly selected button, the one that lost the selection,
  // then the two lines of the player's label. Kind k stands for level k - 1, so kind 4 is shown as
  // 3 and LV3.
  EXPECT_EQ(texts, (std::vector<std::string>{"667,345 3", "592,345 0", "552,102 COM", "552,126 LV3"}));

  s.Click(KindButton(1, 6));
  EXPECT_EQ((*f.playerKind)[1], 6);
  EXPECT_EQ(PixelAt(s, KindButton(1, 6)), kCyan);
  EXPECT_EQ(PixelAt(s, KindButton(1, 0)), kBlue);

  // The selected button again: nothing at all happens.
  s.Move(KindButton(1, 6));
  // Copied after the move, so a mark painted by the pointer's arrival is already in the picture
  // and the comparison isolates the press.
  const std::vector<Color> before(f.imgScreen.canvas().pixels(), f.imgScreen.canvas().pixels() + 762 * 512);
  mark = s.log().size();
  s.Press(kLeft, KindButton(1, 6).x, KindButton(1, 6).y);
  EXPECT_EQ(s.log().size(), mark);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), f.imgScreen.canvas().pixels()));
  EXPECT_EQ(f.state, K::kSetup);
  EXPECT_FALSE(f.tmrTimer.enabled());
}

TEST(Selection, KindButtonsAreDeadOutsideSetup) {
  Session s;
  StartHumanGame(s);
  s.Move(KindButton(2, 3));
  // Outside setup the kind buttons are not hit at all: hover reports nothing under the pointer,
  // and the press that follows has no action to carry out.
  EXPECT_EQ(s.form().hover, -1);
  s.Press(kLeft, KindButton(2, 3).x, KindButton(2, 3).y);
  EXPECT_EQ((*s.form().playerKind)[2], 1);
  EXPECT_EQ(s.form().state, K::kHumanToMove);
}

TEST(Selection, TheStripSwitchesTheBonusOnlyDuringSetup) {
  Session s;
  TfrmKovMain& f = s.form();
  s.Strip();
  EXPECT_EQ(f.strengthBonus, 5);
  EXPECT_EQ(f.Shape1.penColor(), kMaroon);
  EXPECT_EQ(f.Shape1.brushColor(), kPureRed);
  EXPECT_FALSE(f.tmrTimer.enabled());
  // Left, right and middle each toggle the bonus between 0 and 5, so the three presses in a row
  // end with it on.
  s.Strip(kRight);
  EXPECT_EQ(f.strengthBonus, 0);
  EXPECT_EQ(f.Shape1.penColor(), kBackgroundGreen);
  EXPECT_EQ(f.Shape1.brushColor(), kBackgroundGreen);
  s.Strip(kMiddle);
  EXPECT_EQ(f.strengthBonus, 5);

  s.Click(kTopButton);  // 129, timer running
  s.Strip();
  // From the start of the game the strip is ignored: the press leaves both the bonus and its
  // colours as they were in setup.
  EXPECT_EQ(f.strengthBonus, 5);
  EXPECT_EQ(f.Shape1.penColor(), kMaroon);
  EXPECT_TRUE(f.tmrTimer.enabled());  // the strip never touches the timer
  s.Tick();
  s.Strip();
  EXPECT_EQ(f.state, K::kHumanToMove);
  EXPECT_EQ(f.strengthBonus, 5);
}

// A searching computer is asked for level kind - 1, plus 5 with the bonus: kind 2 gives 1 or 6,
// kind 6 gives 5 or 10. Kind 1 stays the random player even with the bonus, so the 5 is not simply
// added to level 0.
struct LevelCase {
  int kind;
  bool bonus;
  int level;  // -1: the random player, no search
};

void PrintTo(const LevelCase& c, std::ostream* out) {
  *out << "kind " << c.kind << (c.bonus ? " with" : " without") << " bonus";
}

class SearchLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SearchLevel, KindAndBonusGiveTheLevelAskedFor) {
  const LevelCase& c = GetParam();
  Session s;
  // Must come before the game starts, as the strip works during setup only.
  if (c.bonus) s.Strip();
  StartComputerGame(s, c.kind, 1);
  s.TickUntilState(K::kComputerToMove);
  ASSERT_EQ(s.form().turn, 1);
  ASSERT_TRUE(s.Tick());
  EXPECT_EQ(s.form().state, K::kFlipping);
  // Exactly one search is expected for the one move made, and none for the random player.
  EXPECT_EQ(s.levelsAsked(), c.level < 0 ? std::vector<int>{} : std::vector<int>{c.level});
}

INSTANTIATE_TEST_SUITE_P(Kinds, SearchLevel,
                         ::testing::Values(LevelCase{1, false, -1}, LevelCase{1, true, -1},
                                           LevelCase{2, false, 1}, LevelCase{2, true, 6},
                                           LevelCase{4, false, 3}, LevelCase{6, false, 5},
                                           LevelCase{6, true, 10}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                           return "Kind" + std::to_string(info.param.kind) + (info.param.bonus ? "WithBonus" : "");
                         });

// ---- Passes and the end of the game ----

TEST(Sequencer, APassKeepsTheMoverAndSaysWhoPasses) {
  // Random games between two computers; the first pass met is examined.
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    Session s(true, seed);
    StartComputerGame(s, 2, 2);
    TfrmKovMain& f = s.form();
    for (;;) {
      s.TickUntilState(K::kMoveFinished);
      // TickUntilState can also stop without reaching the wanted state, namely when the game has
      // ended. Then the next seed is tried.
      if (f.state != K::kMoveFinished) break;
      const int mover = f.turn;
      const std::size_t mark = s.log().size();
      ASSERT_TRUE(s.Tick());
      const Lines lines = s.MessagesSince(mark);
      // An ordinary hand-over begins with the turn message and a finished game with the end
      // message. Both are skipped.
      if (lines.empty() || lines[0] != "0@Dont' put !") continue;
      EXPECT_EQ(f.turn, mover);
      // LegalMovers is a bit mask in which the bits 1 and 2 equal the player numbers. For mover 1
      // this tests bit 2, and for mover 2 bit 1.
      EXPECT_EQ(LegalMovers(*f.board) & (3 - mover), 0);
      EXPECT_EQ(lines, (Lines{"0@Dont' put !", "1@TURN !", "2 THINKING..."}));
      EXPECT_EQ(SwatchOfLine(s, 0), OwnerColor(3 - mover));
      EXPECT_EQ(SwatchOfLine(s, 1), OwnerColor(mover));
      EXPECT_EQ(f.messageLine, 2);
      EXPECT_EQ(f.state, K::kComputerToMove);
      return;
    }
  }
  FAIL() << "no game with a pass";
}

// Puts a position in place as if its last animation had just ended, so the next tick decides how
// the game goes on. The counters are set by hand because writing to the board does not update
// them. The timer has to be enabled too, or no tick would arrive.
void EndFrom(Session& s, const Board& board) {
  TfrmKovMain& f = s.form();
  *f.board = board;
  for (int o = 0; o < 3; ++o) (*f.panelCount)[o] = s.BoardCount(o);
  f.state = K::kMoveFinished;
  f.tmrTimer.SetEnabled(true);
}

TEST(Sequencer, AFullBoardWithEqualCountsIsADraw) {
  Session s;
  StartHumanGame(s);
  Board full = kStartPosition;
  // Counts on-board cells only, not slots. The board has 108 of them, so the first 54 are blue and
  // the other 54 red.
  int n = 0;
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) full[c] = (n++ < 54) ? 1 : 2;
  EndFrom(s, full);
  const std::size_t mark = s.log().size();
  ASSERT_TRUE(s.Tick());
  TfrmKovMain& f = s.form();
  EXPECT_EQ(f.state, K::kGameOver);
  EXPECT_FALSE(f.tmrTimer.enabled());
  EXPECT_EQ(s.MessagesSince(mark), (Lines{"0 END GAME !!", "1 DRAWN GAME !!", "2 NEW GAME ?"}));
  EXPECT_EQ(s.TopCaptionSince(mark), "");
}

TEST(Sequencer, NobodyAbleToPlaceEndsTheGameWithAWinner) {
  Session s;
  StartHumanGame(s);
  Board stuck = kStartPosition;
  // Every tenth on-board cell stays empty, which leaves 11 holes among 97 red panels and no blue
  // one. The game must end although the board is not full.
  int n = 0;
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) stuck[c] = (n++ % 10 == 0) ? 0 : 2;
  EndFrom(s, stuck);
  const std::size_t mark = s.log().size();
  ASSERT_TRUE(s.Tick());
  EXPECT_EQ(s.form().state, K::kGameOver);
  EXPECT_EQ(s.MessagesSince(mark), (Lines{"0 END GAME !!", "1@WIN !!", "2 NEW GAME ?"}));
  EXPECT_EQ(SwatchOfLine(s, 1), kRed);
  EXPECT_FALSE(s.Tick());
}

// A full board: the first n1 on-board cells blue, the rest red.
Board FullBoard(int n1) {
  // Starts from kStartPosition to keep the contents of the off-board slots; only cells on the
  // board are overwritten. With n1 = 60 the result is 60 blue and 48 red.
  Board board = kStartPosition;
  int n = 0;
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) board[c] = (n++ < n1) ? 1 : 2;
  return board;
}

// Empty cells left, yet nobody can place: panels of both colours put down
// one at a time wherever they leave both players without a placement.
Board StuckBoard(int n1, int n2) {
  Board board = kStartPosition;
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) board[c] = 0;
  // Panels still to be put down, indexed by owner; slot 0 is unused.
  int left[3] = {0, n1, n2};
  for (Cell c = 0; c < kSlots && left[1] + left[2] > 0; ++c) {
    if (!IsOnBoard(c)) continue;
    // The colour with more panels left goes first, blue on a tie. From (9, 6) four blue ones are
    // put down before the first red, and then the colours alternate.
    const Owner owner = left[1] >= left[2] ? 1 : 2;
    board[c] = owner;
    // Checked after each panel, so the board is stuck at every step and therefore also at the end.
    // A panel that would open a placement for either player is taken back and its cell stays
    // empty.
    if (LegalMovers(board) == 0)
      --left[owner];
    else
      board[c] = 0;
  }
  return board;
}

// The last mover is given separately from the winner, so the cases can show that the outcome
// follows the counts and not whose turn it was.
struct ResultCase {
  const char* name;
  Board board;
  int lastMover;  // whose placement ended the game
  int winner;     // 0 for a draw
};

// Lets a failure print the case's name in place of the whole board.
std::ostream& operator<<(std::ostream& out, const ResultCase& c) { return out << c.name; }

class GameResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(GameResult, ShowsTheOutcomeOfTheCountsAndStops) {
  const ResultCase& c = GetParam();
  Session s;
  StartHumanGame(s);
  TfrmKovMain& f = s.form();
  *f.board = c.board;
  for (int o = 0; o < 3; ++o) (*f.panelCount)[o] = s.BoardCount(o);
  // Checks the fixture itself. If a board built above were still playable, the failures further
  // down would wrongly point at the form.
  ASSERT_TRUE((*f.panelCount)[0] == 0 || LegalMovers(*f.board) == 0) << "the fixture must be an ended game";
  ASSERT_EQ((*f.panelCount)[1] == (*f.panelCount)[2], c.winner == 0) << "the fixture's counts";
  // As after the last placement and its animation.
  f.screen().ClearMessages();
  f.messageLine = 0;
  // The result must leave turn alone, which is verified after the tick.
  f.turn = c.lastMover;
  f.state = K::kMoveFinished;
  f.SetCursor(crDefault);
  f.tmrTimer.SetEnabled(true);
  const auto counts = *f.panelCount;

  const std::size_t mark = s.log().size();
  ASSERT_TRUE(s.Tick());
  const Lines expected{"0 END GAME !!", c.winner ? "1@WIN !!" : "1 DRAWN GAME !!", "2 NEW GAME ?"};
  EXPECT_EQ(s.MessagesSince(mark), expected);
  // The second line's swatch: the winner's colour over its whole box, or
  // none at all on a draw.
  const Canvas& canvas = f.imgScreen.canvas();
  const int top = kMessageTop + kMessageLineStep;
  int winnerPixels = 0, playerPixels = 0;
  for (int y = top; y < top + kMessageLineHeight; ++y)
    for (int x = kMessageLeft; x < kMessageLeft + kSwatchWidth; ++x) {
      const Color p = canvas.Pixel(x, y);
      // Adds 1 for each matching pixel. On a draw the first condition is false, so the colour is
      // not looked up for player 0, who is no winner.
      winnerPixels += c.winner != 0 && p == OwnerColor(c.winner);
      playerPixels += p == kBlue || p == kRed;
    }
  if (c.winner != 0) {
    // Every pixel of the box must have the winner's colour, so a swatch that is too small or
    // partly overdrawn is caught as well.
    EXPECT_EQ(winnerPixels, kSwatchWidth * kMessageLineHeight);
  } else {
    EXPECT_EQ(playerPixels, 0);
  }
  EXPECT_EQ(f.state, K::kGameOver);
  EXPECT_FALSE(f.tmrTimer.enabled());
  EXPECT_EQ(f.cursor(), crDefault);
  // Three lines were written, yet the line counter is back at 0.
  EXPECT_EQ(f.messageLine, 0);
  EXPECT_EQ(f.turn, c.lastMover);
  EXPECT_EQ(*f.panelCount, counts);
  EXPECT_EQ(s.TopCaptionSince(mark), "");
  EXPECT_FALSE(s.Tick()) << "no tick after the result";
}

// Covers both ways a game can end, a full board and a stuck one, each with blue ahead, red ahead
// and equal counts. Where somebody wins, the last mover is the loser. The names become part of the
// test names and so must be plain letters.
INSTANTIATE_TEST_SUITE_P(
    EveryOutcome, GameResult,
    ::testing::Values(ResultCase{"FullBoardBlueAhead", FullBoard(60), 2, 1},
                      ResultCase{"FullBoardRedAhead", FullBoard(47), 1, 2},
                      ResultCase{"FullBoardEqual", FullBoard(54), 1, 0},
                      ResultCase{"StuckBlueAhead", StuckBoard(9, 6), 2, 1},
                      ResultCase{"StuckRedAhead", StuckBoard(6, 9), 1, 2},
                      ResultCase{"StuckEqual", StuckBoard(7, 7), 2, 0}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST(Sequencer, TwoComputerPlayersFinishAGameOnTheirOwn) {
  Session s(false);  // the real search, levels 1 and 2
  StartComputerGame(s, 2, 3);
  TfrmKovMain& f = s.form();
  const std::size_t mark = s.log().size();
  // The limit turns a game that never stops into a failure instead of a hanging run.
  int ticks = 0;
  while (s.Tick()) ASSERT_LT(++ticks, 5000);
  EXPECT_EQ(f.state, K::kGameOver);
  EXPECT_FALSE(f.tmrTimer.enabled());
  EXPECT_EQ(f.cursor(), crDefault);
  const auto& n = *f.panelCount;
  EXPECT_TRUE(n[0] == 0 || LegalMovers(*f.board) == 0);
  Lines lines = s.MessagesSince(mark);
  // Has to be fatal, because the next line steps back three elements from the end.
  ASSERT_GE(lines.size(), 3u);
  // Drops the messages of all the turns and keeps the three of the result.
  lines.erase(lines.begin(), lines.end() - 3);
  const std::string result = n[1] == n[2] ? "1 DRAWN GAME !!" : "1@WIN !!";
  EXPECT_EQ(lines, (Lines{"0 END GAME !!", result, "2 NEW GAME ?"}));
  if (n[1] != n[2]) {
    // A draw has no swatch, so the colour is looked at only if somebody won.
    EXPECT_EQ(SwatchOfLine(s, 1), OwnerColor(n[1] > n[2] ? 1 : 2));
  }
  // After a game between computers the top button goes to setup at once.
  s.Click(kTopButton);
  EXPECT_EQ(f.state, K::kSetup);
}

// ---- Pointer moves ----

TEST(Pointer, MovesPaintTheNewMarkFirstAndStayQuietInsideABox) {
  Session s;
  TfrmKovMain& f = s.form();
  Canvas& canvas = f.imgScreen.canvas();
  s.Move(kTopButton);
  // Buttons have hover values of their own, 10 for the top one and 11 for the bottom one, apart
  // from those of the board cells.
  EXPECT_EQ(f.hover, 10);
  EXPECT_EQ(canvas.Pixel(531, 412), kMagenta);
  s.Move(kBottomButton);
  EXPECT_EQ(f.hover, 11);
  EXPECT_EQ(f.prevHover, 11);
  EXPECT_EQ(canvas.Pixel(531, 452), kMagenta);
  EXPECT_EQ(canvas.Pixel(531, 412), kBackgroundGreen);
  // Resets the flag so that it reports the next move alone.
  canvas.ClearDirty();
  // Another point inside the same button: hover does not change, so nothing may be repainted.
  s.Move(kBottomButton.x + 30, kBottomButton.y + 3);
  EXPECT_FALSE(canvas.dirty());
  s.Move(CellPoint(kOpening));
  EXPECT_TRUE(canvas.dirty());  // leaving the button erased its arrow
  canvas.ClearDirty();
  s.Move(CellPoint(kIllegal));
  s.Move(CellPoint(FirstCellWith(1)));
  // Over a board cell hover is the owner found there, here 1 for a blue panel and 0 for the empty
  // cell before it. The value changes, but cells have no mark to draw and the canvas stays clean.
  EXPECT_EQ(f.hover, 1);
  EXPECT_FALSE(canvas.dirty());
}

// ---- The generator's seed ----

// The cells placed, in order, in a whole game between two level-0 players.
std::vector<Cell> RandomGame(std::uint32_t seed) {
  // The seed is the only thing that varies, so two calls with equal seeds must return equal lists.
  Session s(true, seed);
  StartComputerGame(s);
  std::vector<Cell> placed;
  TfrmKovMain& f = s.form();
  while (f.state != K::kGameOver) {
    // A copy from before the tick. The board holds a whole move at once, so comparing it with the
    // state afterwards finds the single cell that went from empty to a panel. Turned panels were
    // not empty before and are not counted.
    const Board before = *f.board;
    if (!s.Tick()) break;
    for (Cell c = 0; c < kSlots; ++c)
      if (before[c] == kEmpty && (*f.board)[c] != kEmpty) placed.push_back(c);
  }
  EXPECT_EQ(f.state, K::kGameOver);
  return placed;
}

TEST(Seed, TheGeneratorStartsFromTheTimeOfDaySeed) {
  for (std::uint32_t seed : {1u, 1765000000u, 1765000001u}) {
    Session s(true, seed);
    Rng expected(seed);
    // Equal from the very first number, which also shows that creating the form and drawing setup
    // use up none of them.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(s.form().rng().Next(), expected.Next()) << "seed " << seed;
  }
  // By default the seed is the calendar time in whole seconds.
  TfrmKovMain form(TestFont());
  // The clock is read before and after, since the second may change between the calls. An exact
  // comparison would then fail now and then.
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  const std::uint32_t seed = form.timeOfDaySeed();
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_GE(seed, before);
  EXPECT_LE(seed, after);
}

TEST(Seed, StartsInDifferentSecondsPlayDifferentGamesAndTheSameSecondRepeats) {
  const std::vector<Cell> first = RandomGame(1765000000u);
  const std::vector<Cell> again = RandomGame(1765000000u);
  // One second later than the others: neighbouring seeds must already lead to another game.
  const std::vector<Cell> next = RandomGame(1765000001u);
  // Keeps the comparisons meaningful, as two empty or very short lists would be equal without
  // proving anything.
  ASSERT_GT(first.size(), 20u);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, next);
}

// ---- Closing ----

TEST(Closing, NothingReachesTheGameAfterFormClose) {
  Session s;
  StartComputerGame(s);
  TfrmKovMain& f = s.form();
  // Closes in the middle of an animation, when a timer is running and panels are still waiting to
  // be turned.
  s.TickUntilState(K::kFlipping);
  ASSERT_TRUE(f.tmrTimer.enabled());
  f.Close();  // the title bar's close button while the timer runs
  EXPECT_TRUE(f.closed());
  EXPECT_FALSE(f.tmrTimer.enabled());
  EXPECT_EQ(f.board, nullptr);
  const std::vector<Color> before(f.imgScreen.canvas().pixels(), f.imgScreen.canvas().pixels() + 762 * 512);
  const int state = f.state;
  // The handlers are called directly because Tick delivers nothing once the timer is off. With the
  // board released, each of them has to return before it touches the game's data.
  f.tmrTimerTimer();
  f.imgScreenMouseMove(0, kTopButton.x, kTopButton.y);
  f.imgScreenMouseDown(kLeft, 0, kTopButton.x, kTopButton.y);
  // A right press anywhere counts as the bottom button, so this would raise the end prompt if the
  // form were still open.
  f.imgScreenMouseDown(kRight, 0, 10, 10);
  f.Shape1MouseDown(kLeft, 0, 1, 1);
  EXPECT_EQ(f.state, state);
  EXPECT_FALSE(f.tmrTimer.enabled());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), f.imgScreen.canvas().pixels()));
}

}  // namespace
}  // namespace lumovar::testing
