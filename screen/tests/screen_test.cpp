/*
 * Checks each Screen routine by drawing on a blank canvas and reading pixels back, and by
 * comparing the text log with the expected calls. Coordinates are mostly written out as numbers
 * rather than taken from the layout constants, so an accidental change of layout fails here.
 * Regions are half-open, and probes just outside an area show that a routine paints no further
 * than it should. The fixture supplies the canvas, the screen and the log; tests that need an
 * untouched image partway through make their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/layout.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/tests/probe.h"

namespace lumovar {
namespace {

// The colour of a canvas nobody has drawn on. Tests read it as "not painted", and searches of the
// whole image for kWhite work because kWhite is a different value.
constexpr Color kBlank = 0xFFFFFF;

struct Probe {
  int x, y;
  Color color;
};

// GoogleTest builds a new fixture for each test, so every test starts with a blank canvas and an
// empty log.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : screen(canvas, TestFont()) { screen.SetTextLog(&log); }

  void ExpectProbes(const std::vector<Probe>& probes) {
    // EXPECT rather than ASSERT, so one run reports all the wrong pixels with their positions.
    for (const Probe& p : probes)
      EXPECT_EQ(canvas.Pixel(p.x, p.y), p.color) << "at " << p.x << "," << p.y;
  }

  // Only the given colours inside the region.
  void ExpectOnly(LayoutRect region, std::vector<Color> colors) {
    // Adds up the pixels of each listed colour and compares the sum with the area. A colour listed
    // twice would be counted twice, and a listed colour that does not occur at all goes unnoticed,
    // so tests check separately that text is there.
    int n = 0;
    for (Color c : colors) n += CountColor(canvas, region, c);
    EXPECT_EQ(n, (region.right - region.left) * (region.bottom - region.top))
        << "other colours in " << region.left << "," << region.top << "-" << region.right << ","
        << region.bottom;
  }

  void ExpectLog(const std::vector<TextRecord>& expected) {
    // Stops before the loop could index past the shorter list. ASSERT leaves just this helper; the
    // calling test goes on.
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].x, expected[i].x) << i;
      EXPECT_EQ(log[i].y, expected[i].y) << i;
      EXPECT_EQ(log[i].color, expected[i].color) << i;
      EXPECT_EQ(log[i].h, expected[i].h) << i;
      EXPECT_EQ(log[i].w, expected[i].w) << i;
      EXPECT_EQ(log[i].text, expected[i].text) << i;
    }
  }

  // Declared before screen, which holds a reference to it: members are built in this order and
  // destroyed in reverse.
  Canvas canvas;
  Screen screen;
  std::vector<TextRecord> log;
};

TEST_F(ScreenTest, ShadowOffsetsOfEveryCellSize) {
  struct Case {
    int h, w, dx, dy;
  };
  // dx is w / 24 + 1 and dy is h / 24 + 1 in whole numbers, so 24 x 12 gives 1 and 2.
  const Case cases[] = {{24, 24, 2, 2}, {24, 12, 1, 2}, {48, 24, 2, 3}, {12, 6, 1, 1}, {16, 8, 1, 1}};
  for (const Case& c : cases) {
    Canvas fresh;
    Screen s(fresh, TestFont());
    // A ground that is neither the text nor the shadow colour, so that both can be told apart from
    // it.
    fresh.FillRect(0, 0, 762, 512, kFieldGreen);
    // One full-width and two half-width characters make four cells, the limit for the right edge
    // below. The "@" is ordinary text here, as swatches are handled in ShowMessageLine.
    s.DrawShadowText(100, 100, kGrey, kLightGreen, c.h, c.w, "Ｇ8@");
    SCOPED_TRACE(std::to_string(c.h) + "x" + std::to_string(c.w));
    ExpectShadowOffset(fresh, LayoutRect{0, 0, 762, 512}, kLightGreen, kGrey, c.dx, c.dy);
    const Ink text = FindInk(fresh, LayoutRect{0, 0, 762, 512}, kLightGreen);
    EXPECT_GE(text.left, 100);
    EXPECT_GE(text.top, 100);
    EXPECT_LE(text.right, 100 + 4 * c.w);
    EXPECT_LE(text.bottom, 100 + c.h);
  }
}

TEST_F(ScreenTest, DrawCellPaintsTheTipCellsTriangles) {
  // Slot 9 is row 0, column 9, an upward triangle: x = 26 * 9 + 22 = 256, tip at row 22, base at
  // row 61.
  screen.DrawCell(9, 0);
  ExpectProbes({
      {256, 22, kBlack}, {230, 61, kBlack}, {282, 61, kBlack}, {256, 61, kBlack},  // corners, base
      {243, 42, kBlack}, {269, 42, kBlack}, {231, 60, kBlack},                     // slanted edges
      {256, 23, kCellGreen}, {256, 60, kCellGreen}, {244, 42, kCellGreen},
      {268, 42, kCellGreen}, {232, 60, kCellGreen}, {280, 60, kCellGreen},
      {256, 21, kBlank}, {256, 62, kBlank}, {229, 61, kBlank}, {283, 61, kBlank},
      {242, 42, kBlank}, {270, 42, kBlank},
  });
  // Blank belongs in the list because the bounding box also holds the corners beside the slanted
  // edges.
  ExpectOnly(LayoutRect{230, 22, 283, 62}, {kBlack, kCellGreen, kBlank});

  // Slot 58 is row 3, column 1 and points down: x = 26 + 22 = 48, base at row 3 * 39 + 22 = 139,
  // tip at row 178.
  screen.DrawCell(58, 1);
  ExpectProbes({
      {48, 178, kBlack}, {22, 139, kBlack}, {74, 139, kBlack}, {48, 139, kBlack},
      {35, 159, kBlack}, {61, 159, kBlack}, {23, 140, kBlack},
      {48, 140, kBlue}, {48, 177, kBlue}, {36, 159, kBlue}, {60, 159, kBlue}, {24, 140, kBlue},
      {48, 179, kBlank}, {48, 138, kBlank}, {21, 139, kBlank}, {75, 139, kBlank},
      {34, 159, kBlank}, {62, 159, kBlank},
  });
  EXPECT_TRUE(log.empty());
}

TEST_F(ScreenTest, DrawCounterShowsARightAlignedNumber) {
  screen.DrawCounter(1, 3);
  // The box is 104 x 48 pixels, so 711 and 87 are its last column and row, while 712 and 88 must
  // stay blank.
  ExpectProbes({{608, 40, kBlue}, {711, 40, kBlue}, {608, 87, kBlue}, {711, 87, kBlue},
                {607, 40, kBlank}, {712, 40, kBlank}, {608, 39, kBlank}, {608, 88, kBlank}});
  ExpectOnly(LayoutRect{608, 40, 712, 88}, {kBlue, kWhite, kGrey});
  // Two blank cells, then the digit 3 at x = 680 with its shadow 2 right, 3 down.
  const Ink digit = FindInk(canvas, LayoutRect{0, 0, 762, 512}, kWhite);
  EXPECT_GE(digit.left, 680);
  EXPECT_LE(digit.right, 704);
  EXPECT_GE(digit.top, 40);
  EXPECT_LE(digit.bottom, 88);
  // The digit's cell starts at 680 and its shadow is 2 further right, so no grey may appear before
  // 682.
  EXPECT_GE(FindInk(canvas, LayoutRect{0, 0, 762, 512}, kGrey).left, 682);
  ExpectShadowOffset(canvas, LayoutRect{608, 40, 712, 88}, kWhite, kGrey, 2, 3);
  ExpectLog({{632, 40, kWhite, 48, 24, "  3"}});

  // The log keeps growing across calls; emptying it lets the next ExpectLog list just the calls
  // that follow.
  log.clear();
  screen.DrawCounter(0, 102);
  ExpectOnly(LayoutRect{608, 192, 712, 240}, {kCellGreen, kWhite, kGrey});
  // With three digits no cell is blank: they start at 632, 656 and 680.
  for (int cell = 0; cell < 3; ++cell) {
    const Ink digit = FindInk(canvas, LayoutRect{632 + 24 * cell, 192, 656 + 24 * cell, 240}, kWhite);
    EXPECT_GT(digit.count, 0) << "digit " << cell;
  }
  EXPECT_GE(FindInk(canvas, LayoutRect{608, 192, 712, 240}, kWhite).left, 632);
  ExpectLog({{632, 192, kWhite, 48, 24, "102"}});

  screen.DrawCounter(2, 3);
  ExpectProbes({{608, 104, kRed}, {711, 151, kRed}, {608, 152, kBlank}});
  // A counter repainted with a smaller number keeps nothing of the old one.
  screen.DrawCounter(0, 7);
  // Seven is drawn as "  7", so the cells that held "10" must have lost their white pixels.
  EXPECT_EQ(CountColor(canvas, LayoutRect{608, 192, 680, 240}, kWhite), 0);
}

TEST_F(ScreenTest, DrawPlayerKindRefillsTheWholeLabel) {
  // Draws a two-row label first, so that the one-row "MAN" after it has something to remove.
  screen.DrawPlayerKind(2, 3);
  EXPECT_GT(CountColor(canvas, LayoutRect{552, 126, 588, 152}, kLightGreen), 0);  // "LV2"
  screen.DrawPlayerKind(2, 0);
  ExpectOnly(LayoutRect{552, 102, 588, 152}, {kBackgroundGreen, kLightGreen, kGrey});
  // The whole second row must be plain background again, with neither the old level nor its shadow
  // left.
  EXPECT_TRUE(AllOf(canvas, LayoutRect{552, 126, 588, 152}, kBackgroundGreen));
  const Ink man = FindInk(canvas, LayoutRect{552, 102, 588, 126}, kLightGreen);
  EXPECT_GT(man.count, 0);
  EXPECT_GE(man.left, 552);
  ExpectShadowOffset(canvas, LayoutRect{552, 102, 588, 152}, kLightGreen, kGrey, 1, 2);
  ExpectProbes({{551, 102, kBlank}, {588, 102, kBlank}, {552, 101, kBlank}, {552, 152, kBlank}});
  // Repainting removes pixels but not log entries, so the first label's two texts are still listed
  // before "MAN".
  ExpectLog({{552, 102, kLightGreen, 24, 12, "COM"},
             {552, 126, kLightGreen, 24, 12, "LV2"},
             {552, 102, kLightGreen, 24, 12, "MAN"}});

  log.clear();
  // The two ends of the level range: kind 1 is level 0 and kind 6 is level 5. Player 1's label
  // starts at row 38.
  screen.DrawPlayerKind(1, 1);
  screen.DrawPlayerKind(1, 6);
  ExpectLog({{552, 38, kLightGreen, 24, 12, "COM"},
             {552, 62, kLightGreen, 24, 12, "LV0"},
             {552, 38, kLightGreen, 24, 12, "COM"},
             {552, 62, kLightGreen, 24, 12, "LV5"}});
  ExpectOnly(LayoutRect{552, 38, 588, 88}, {kBackgroundGreen, kLightGreen, kGrey});
}

TEST_F(ScreenTest, DrawTurnMarkerLightsThePlayerToMove) {
  screen.DrawTurnMarker(1);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{592, 40, 608, 88}, kCyan));
  EXPECT_TRUE(AllOf(canvas, LayoutRect{592, 104, 608, 152}, kRed));
  // The second call has to dim player 1's strip as well as light player 2's, since both are
  // repainted each time.
  screen.DrawTurnMarker(2);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{592, 40, 608, 88}, kBlue));
  EXPECT_TRUE(AllOf(canvas, LayoutRect{592, 104, 608, 152}, kYellow));
  // Column 608 must stay blank: the strip ends exactly where the counter box begins.
  ExpectProbes({{591, 40, kBlank}, {608, 40, kBlank}, {592, 39, kBlank}, {592, 88, kBlank},
                {592, 103, kBlank}, {592, 152, kBlank}});
}

TEST_F(ScreenTest, DrawRestLabel) {
  screen.DrawRestLabel();
  // The label's cells end at row 192, where the box starts, so a shadow spilling over that edge
  // would show up here.
  EXPECT_TRUE(AllOf(canvas, LayoutRect{592, 192, 712, 240}, kCellGreen));
  ExpectProbes({{591, 192, kBlank}, {712, 192, kBlank}, {592, 240, kBlank}});
  const Ink rest = FindInk(canvas, LayoutRect{0, 0, 762, 512}, kLightGreen);
  EXPECT_GE(rest.left, 580);
  EXPECT_LE(rest.right, 580 + 4 * 24);
  EXPECT_GE(rest.top, 168);
  EXPECT_LE(rest.bottom, 192);
  ExpectShadowOffset(canvas, LayoutRect{570, 160, 700, 192}, kLightGreen, kGrey, 2, 2);
  ExpectLog({{580, 168, kLightGreen, 24, 24, "REST"}});
}

TEST_F(ScreenTest, ShowMessageLineWithAndWithoutSwatch) {
  screen.ShowMessageLine("@2TURN !", 1, 1);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{540, 304, 564, 328}, kRed));
  // Eight columns of plain ground separate the swatch from the text, which starts at 572.
  EXPECT_TRUE(AllOf(canvas, LayoutRect{564, 304, 572, 328}, kFieldGreen));
  ExpectOnly(LayoutRect{540, 304, 732, 328}, {kRed, kFieldGreen, kLightGreen, kBlack});
  const Ink text = FindInk(canvas, LayoutRect{0, 0, 762, 512}, kLightGreen);
  EXPECT_GE(text.left, 572);
  // The first letter must lie in the first 12-pixel cell, which shows that no blank cell precedes
  // it.
  EXPECT_LT(text.left, 584);
  EXPECT_LE(text.right, 572 + 6 * 12);
  ExpectShadowOffset(canvas, LayoutRect{540, 304, 732, 328}, kLightGreen, kBlack, 1, 2);
  ExpectProbes({{539, 304, kBlank}, {732, 304, kBlank}, {540, 303, kBlank}});

  log.clear();
  // Without a prefix the text moves left to 540, the place where a swatch would be.
  screen.ShowMessageLine("Put Panel !", 2, 1);
  const Ink plain = FindInk(canvas, LayoutRect{540, 336, 732, 360}, kLightGreen);
  EXPECT_GE(plain.left, 540);
  EXPECT_LT(plain.left, 552);
  EXPECT_EQ(CountColor(canvas, LayoutRect{540, 336, 564, 360}, kRed), 0);
  ExpectLog({{540, 336, kLightGreen, 24, 12, "Put Panel !"}});
}

TEST_F(ScreenTest, ShowMessageLineWithoutClearingDrawsOverTheOldText) {
  screen.ShowMessageLine("AAAA", 0, 1);
  // The two leading blanks paint nothing, so the first two letters of the old text remain until a
  // call with the clear flag set.
  screen.ShowMessageLine("  BB", 0, 0);
  EXPECT_GT(CountColor(canvas, LayoutRect{540, 272, 564, 296}, kLightGreen), 0);  // the old "AA"
  screen.ShowMessageLine("  BB", 0, 1);
  EXPECT_EQ(CountColor(canvas, LayoutRect{540, 272, 564, 296}, kLightGreen), 0);
  EXPECT_GT(CountColor(canvas, LayoutRect{564, 272, 588, 296}, kLightGreen), 0);

  // The swatch is painted whatever the flag; nothing else is cleared.
  Canvas fresh;
  Screen s(fresh, TestFont());
  s.ShowMessageLine("@1X", 2, 0);
  EXPECT_TRUE(AllOf(fresh, LayoutRect{540, 336, 564, 360}, kBlue));
  // The gap between swatch and text is still unpainted, which shows that no line fill took place.
  EXPECT_TRUE(AllOf(fresh, LayoutRect{564, 336, 572, 360}, kBlank));
}

// Only the Owner digits 0..2 name a swatch; any other "@x" is plain text, so
// a stray digit can never pick a colour outside the table.
TEST_F(ScreenTest, ShowMessageLineSwatchOnlyForOwnerDigits) {
  // 0 is a valid owner too: it gives the colour of an empty cell.
  screen.ShowMessageLine("@0X", 0, 1);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{540, 272, 564, 296}, kCellGreen));
  // 7 is no owner, so the text stays whole, prefix included, and starts at 540 like any plain
  // message.
  screen.ShowMessageLine("@7X", 1, 1);
  // A lone "@" has no second character to look at; the length is tested before the digit is read.
  screen.ShowMessageLine("@", 2, 1);
  ExpectOnly(LayoutRect{540, 304, 732, 328}, {kFieldGreen, kLightGreen, kBlack});
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].x, 540);
  EXPECT_EQ(log[1].text, "@7X");
  EXPECT_EQ(log[2].text, "@");
}

TEST_F(ScreenTest, ShowTurnMessageIsASwatchAndTurn) {
  screen.ShowTurnMessage(1, 2);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{540, 336, 564, 360}, kBlue));
  EXPECT_EQ(canvas.Pixel(600, 359), kBlank) << "no clearing";
  ExpectLog({{572, 336, kLightGreen, 24, 12, "TURN !"}});
  log.clear();
  screen.ShowTurnMessage(2, 0);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{540, 272, 564, 296}, kRed));
  ExpectLog({{572, 272, kLightGreen, 24, 12, "TURN !"}});
}

TEST_F(ScreenTest, ClearMessages) {
  screen.ClearMessages();
  // The cleared area is larger than the three message lines together, 528 to 744 against 540 to
  // 732, so it also takes in the margin around them.
  EXPECT_TRUE(AllOf(canvas, LayoutRect{528, 260, 744, 376}, kFieldGreen));
  ExpectProbes({{527, 260, kBlank}, {744, 260, kBlank}, {528, 259, kBlank}, {528, 376, kBlank}});
}

TEST_F(ScreenTest, DrawPlayerSelectPaintsCaptionsAndButtons) {
  // Selects player 1's kind 3 beforehand; the panel call below chooses kind 0 and must repaint
  // this button unselected.
  screen.DrawLevelButton(1, 3, true);  // gone after the panel is drawn
  log.clear();
  // Player 1 is human and player 2 is the computer at level 0, which is kind 1, so player 2's
  // second button is the one lit.
  screen.DrawPlayerSelect(0, 1);
  ExpectProbes({
      // caption boxes with the one-pixel gap between them
      {553, 304, kGrey}, {576, 316, kGrey}, {577, 304, kFieldGreen}, {578, 304, kGrey},
      {727, 316, kGrey}, {728, 304, kFieldGreen}, {552, 304, kFieldGreen},
      {553, 332, kGrey}, {727, 344, kGrey},
      // player 1: human selected
      {553, 317, kCyan}, {576, 329, kCyan}, {577, 317, kFieldGreen}, {578, 317, kBlue},
      {703, 317, kBlue}, {726, 329, kBlue}, {553, 330, kFieldGreen}, {727, 317, kFieldGreen},
      // player 2: level 0 selected
      {553, 345, kRed}, {578, 345, kMagenta}, {601, 357, kMagenta}, {603, 345, kRed},
      {553, 358, kFieldGreen}, {528, 260, kFieldGreen}, {743, 375, kFieldGreen},
  });
  // Columns 628 to 652 are player 1's button for kind 3: 553 + 3 * 25 = 628.
  EXPECT_EQ(CountColor(canvas, LayoutRect{628, 317, 652, 330}, kCyan), 0);
  // The list follows the drawing order: the prompt, then for each player both captions and six
  // digits.
  std::vector<TextRecord> expected = {{540, 272, kLightGreen, 24, 12, "SELECT PLAYER !!"}};
  for (int p = 1; p <= 2; ++p) {
    const int t = 304 + 28 * (p - 1);
    expected.push_back({555, t, kLightGreen, 12, 6, "MAN"});
    expected.push_back({578, t, kLightGreen, 12, 6, "COMPUTER"});
    const int kind = p == 1 ? 0 : 1;
    // Starts at 1 because the human button writes no digit. The digit's x is 567 + 25 * k, so k =
    // 1 gives 592, and the selected button has grey text instead of white.
    for (int k = 1; k <= 6; ++k)
      expected.push_back({567 + 25 * k, t + 13, k == kind ? kGrey : kWhite, 12, 6,
                          std::string(1, static_cast<char>('0' + k - 1))});
  }
  ExpectLog(expected);
  const Ink man = FindInk(canvas, LayoutRect{553, 304, 577, 317}, kLightGreen);
  EXPECT_GE(man.left, 555);
  EXPECT_LE(man.right, 555 + 18);
  // These captions stand on grey boxes, so their shadow is field green rather than the usual grey.
  ExpectShadowOffset(canvas, LayoutRect{578, 304, 728, 317}, kLightGreen, kFieldGreen, 1, 1);
}

TEST_F(ScreenTest, DrawLevelButton) {
  screen.DrawLevelButton(2, 3, true);
  ExpectOnly(LayoutRect{628, 345, 652, 358}, {kMagenta, kGrey, kWhite});
  ExpectProbes({{628, 345, kMagenta}, {651, 345, kMagenta}, {628, 357, kMagenta},
                {651, 357, kMagenta}, {627, 345, kBlank}, {652, 345, kBlank},
                {628, 344, kBlank}, {628, 358, kBlank}});
  // On a selected button the digit is grey and the shadow white. For kind 3 its 6-pixel cell runs
  // from 567 + 75 = 642 to 648.
  const Ink digit = FindInk(canvas, LayoutRect{0, 0, 762, 512}, kGrey);
  EXPECT_GE(digit.left, 642);
  EXPECT_LE(digit.right, 648);
  EXPECT_GE(digit.top, 345);
  EXPECT_LE(digit.bottom, 357);
  EXPECT_GE(FindInk(canvas, LayoutRect{0, 0, 762, 512}, kWhite).left, 643);
  ExpectShadowOffset(canvas, LayoutRect{628, 345, 652, 358}, kGrey, kWhite, 1, 1);
  ExpectLog({{642, 345, kGrey, 12, 6, "2"}});

  log.clear();
  screen.DrawLevelButton(1, 0, false);
  // Kind 0 is a plain block: every pixel has the fill colour, and nothing reaches the text log.
  EXPECT_TRUE(AllOf(canvas, LayoutRect{553, 317, 577, 330}, kBlue));
  ExpectProbes({{552, 317, kBlank}, {577, 317, kBlank}, {553, 330, kBlank}});
  EXPECT_TRUE(log.empty());

  // The last button starts at 553 + 6 * 25 = 703 and shows "5", the highest level.
  screen.DrawLevelButton(1, 6, false);
  ExpectOnly(LayoutRect{703, 317, 727, 330}, {kBlue, kGrey, kWhite});
  EXPECT_GE(FindInk(canvas, LayoutRect{703, 317, 727, 330}, kWhite).left, 717);
  ExpectShadowOffset(canvas, LayoutRect{703, 317, 727, 330}, kWhite, kGrey, 1, 1);
  ExpectLog({{717, 317, kWhite, 12, 6, "5"}});
  // Draws over the unselected button from above, so the whole fill has to change colour.
  screen.DrawLevelButton(1, 0, true);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{553, 317, 577, 330}, kCyan));
  screen.DrawLevelButton(2, 0, false);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{553, 345, 577, 358}, kRed));
}

TEST_F(ScreenTest, DrawButtonLabelsPaintsBothCaptions) {
  screen.DrawButtonLabels(4);
  ExpectLog({{544, 400, kCyan, 24, 24, "ＧＡＭＥ"}, {544, 440, kYellow, 24, 24, "Ｅ Ｎ Ｄ"}});
  ExpectOnly(LayoutRect{544, 400, 736, 464}, {kBackgroundGreen, kCyan, kYellow, kGrey});
  ExpectProbes({{543, 400, kBlank}, {736, 400, kBlank}, {544, 399, kBlank}, {544, 464, kBlank}});
  const Ink top = FindInk(canvas, LayoutRect{0, 0, 762, 512}, kCyan);
  const Ink bottom = FindInk(canvas, LayoutRect{0, 0, 762, 512}, kYellow);
  EXPECT_GE(top.left, 544);
  EXPECT_LE(top.right, 736);
  EXPECT_GE(top.top, 400);
  EXPECT_LE(top.bottom, 424);
  EXPECT_GE(bottom.left, 544);
  EXPECT_LE(bottom.right, 736);
  EXPECT_GE(bottom.top, 440);
  EXPECT_LE(bottom.bottom, 464);
  // "Ｅ Ｎ Ｄ": letters in 48-pixel cells, blanks of 24 between them.
  for (int left : {544, 616, 688})
    EXPECT_GT(CountColor(canvas, LayoutRect{left, 440, left + 48, 464}, kYellow), 0) << left;
  // A full-width letter takes 48 pixels and a blank 24, so the gaps start at 544 + 48 = 592 and
  // 616 + 48 = 664.
  for (int left : {592, 664})
    EXPECT_EQ(CountColor(canvas, LayoutRect{left, 440, left + 24, 464}, kYellow), 0) << left;
  // Both regions reach past the 24-pixel text height to take in the shadow, which sits 2 pixels
  // lower.
  ExpectShadowOffset(canvas, LayoutRect{544, 400, 736, 432}, kCyan, kGrey, 2, 2);
  ExpectShadowOffset(canvas, LayoutRect{544, 436, 736, 466}, kYellow, kGrey, 2, 2);

  for (int row = 0; row < 5; ++row) {
    log.clear();
    screen.DrawButtonLabels(row);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, kCaptionTable[row][0]);
    EXPECT_EQ(log[1].text, kCaptionTable[row][1]);
    // Eight cells of 24 pixels are 192, exactly the width from 544 to 736 that is cleared between
    // captions.
    EXPECT_EQ(CellCount(log[0].text), 8);
    EXPECT_EQ(CellCount(log[1].text), 8);
  }
  EXPECT_EQ(std::string(kCaptionTable[0][0]), "NEW GAME");
  EXPECT_EQ(std::string(kCaptionTable[1][1]), " Ｎ  Ｏ ");

  // Repainted whole: nothing of the earlier caption is left.
  Canvas fresh;
  Screen s(fresh, TestFont());
  s.DrawButtonLabels(4);
  s.DrawButtonLabels(1);
  Canvas once;
  Screen t(once, TestFont());
  t.DrawButtonLabels(1);
  // One image had captions 4 and then 1, the other just caption 1. Equal pixels over the cleared
  // rectangle show that the earlier row left no trace there.
  for (int y = 400; y < 464; ++y)
    for (int x = 544; x < 736; ++x) ASSERT_EQ(fresh.Pixel(x, y), once.Pixel(x, y)) << x << "," << y;
}

TEST_F(ScreenTest, DrawBackdropPaintsTheStaticPicture) {
  screen.DrawBackdrop();
  // The corners of the shapes are listed one by one, each group with neighbouring points just
  // outside it, so a shape that is shifted or a pixel too large fails.
  ExpectProbes({
      // background, the whole image
      {0, 0, kBackgroundGreen}, {761, 0, kBackgroundGreen}, {761, 511, kBackgroundGreen},
      {600, 300, kBackgroundGreen}, {511, 200, kBackgroundGreen}, {490, 200, kBackgroundGreen},
      // star: every corner on the outline, field green inside, nothing outside
      {256, 4, kBlack}, {340, 130, kBlack}, {508, 130, kBlack}, {424, 256, kBlack},
      {508, 382, kBlack}, {340, 382, kBlack}, {256, 508, kBlack}, {172, 382, kBlack},
      {4, 382, kBlack}, {88, 256, kBlack}, {4, 130, kBlack}, {172, 130, kBlack},
      {256, 256, kFieldGreen}, {256, 6, kFieldGreen}, {424, 200, kFieldGreen},
      {500, 131, kFieldGreen}, {256, 3, kBackgroundGreen}, {256, 509, kBackgroundGreen},
      {509, 130, kBackgroundGreen}, {3, 130, kBackgroundGreen}, {340, 100, kBackgroundGreen},
      // left banner and its strip
      {3, 42, kBlue}, {227, 42, kBlue}, {205, 74, kBlue}, {3, 74, kBlue}, {220, 43, kBlue},
      {208, 73, kBackgroundGreen}, {228, 42, kBackgroundGreen}, {3, 75, kBackgroundGreen},
      {0, 42, kCyan}, {2, 74, kCyan}, {0, 41, kBackgroundGreen}, {0, 75, kBackgroundGreen},
      // right banner and its strip
      {508, 42, kRed}, {284, 42, kRed}, {306, 74, kRed}, {508, 74, kRed}, {292, 43, kRed},
      {283, 42, kBackgroundGreen}, {303, 73, kBackgroundGreen}, {508, 75, kBackgroundGreen},
      {509, 42, kYellow}, {511, 74, kYellow}, {512, 50, kBackgroundGreen},
      {509, 41, kBackgroundGreen}, {509, 75, kBackgroundGreen},
      // footer band
      {0, 468, kFieldGreen}, {207, 483, kFieldGreen}, {0, 483, kFieldGreen},
      {0, 467, kBackgroundGreen}, {208, 470, kBackgroundGreen}, {0, 484, kBackgroundGreen},
  });
  // The banners do not touch the star's outline.
  for (int y = 1; y < 511; ++y)
    for (int x = 1; x < 511; ++x) {
      // Black appears in the backdrop just as the star's outline. The loops stop one pixel short
      // of the 512-pixel square, so every neighbour read below stays inside it.
      if (canvas.Pixel(x, y) != kBlack) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const Color n = canvas.Pixel(x + dx, y + dy);
          // Only the outline itself, the star's inside and the background may touch a black pixel;
          // a banner, a strip or a title's shadow there would fail.
          ASSERT_TRUE(n == kBlack || n == kFieldGreen || n == kBackgroundGreen)
              << x + dx << "," << y + dy;
        }
    }
  ExpectLog({{8, 30, kLightGreen, 24, 24, "Vendolar"},
             {32, 58, kLightGreen, 24, 24, "Quimbel"},
             {312, 30, kLightGreen, 24, 24, "kanurtoS"},
             {312, 58, kLightGreen, 24, 24, "lebmiuQ"},
             {8, 456, kLightGreen, 16, 8, kCreditLines[0]},
             {8, 478, kLightGreen, 16, 8, kCreditLines[1]}});
  // Banner titles end at x = 199 (left) and start at x = 312 (right).
  const Ink left = FindInk(canvas, LayoutRect{0, 20, 256, 90}, kLightGreen);
  EXPECT_GE(left.left, 8);
  // Eight cells of 24 pixels from x = 8 end at 200; the row limit 82 below is the second title's
  // top, 58, plus 24.
  EXPECT_LE(left.right, 200);
  EXPECT_GE(left.top, 30);
  EXPECT_LE(left.bottom, 82);
  const Ink right = FindInk(canvas, LayoutRect{256, 20, 512, 90}, kLightGreen);
  EXPECT_GE(right.left, 312);
  EXPECT_LE(right.right, 312 + 8 * 24);
  ExpectShadowOffset(canvas, LayoutRect{0, 20, 512, 90}, kLightGreen, kGrey, 2, 2);
  // Credit lines: half-width, one line each, clear of the star.
  for (int i = 0; i < 2; ++i) {
    const std::string line = kCreditLines[i];
    // Cells and bytes agree when every character is a single half-width byte, which the width sums
    // below rely on.
    EXPECT_EQ(CellCount(line), static_cast<int>(line.size())) << "half-width only";
    const Ink ink = FindInk(canvas, LayoutRect{0, kCreditY[i], 230, kCreditY[i] + 16}, kLightGreen);
    EXPECT_GE(ink.left, 8);
    EXPECT_LE(ink.right, 8 + 8 * static_cast<int>(line.size()));
    // The extra 1 is the shadow. With 24 characters the line ends at 8 + 192 + 1 = 201, which
    // fits; a 25th would give 209 and fail.
    EXPECT_LE(8 + 8 * static_cast<int>(line.size()) + 1, 208) << "inside the band's width";
  }
  ExpectShadowOffset(canvas, LayoutRect{0, 450, 230, 500}, kLightGreen, kGrey, 1, 1);
}

TEST_F(ScreenTest, CommandHoverArrowOnAndOff) {
  for (int box : {0, 1}) {
    Canvas fresh;
    Screen s(fresh, TestFont());
    // The top row of the arrow, the same as that of the caption beside it.
    const int b = box == 0 ? 400 : 440;
    s.DrawHoverMark(box, 1);
    EXPECT_EQ(fresh.Pixel(528, b), kMagenta);
    EXPECT_EQ(fresh.Pixel(539, b + 11), kMagenta);
    EXPECT_EQ(fresh.Pixel(539, b + 12), kMagenta);  // the tip, two pixels tall
    EXPECT_EQ(fresh.Pixel(528, b + 23), kMagenta);
    EXPECT_EQ(fresh.Pixel(533, b + 11), kMagenta);
    // The first row is one pixel wide, so the second column must still be blank.
    EXPECT_EQ(fresh.Pixel(529, b), kBlank);
    EXPECT_EQ(fresh.Pixel(539, b + 10), kBlank);
    EXPECT_EQ(fresh.Pixel(540, b + 11), kBlank);
    EXPECT_EQ(fresh.Pixel(528, b + 24), kBlank);
    // Rows b + k and b + 23 - k light columns 528..528 + k.
    EXPECT_EQ(CountColor(fresh, LayoutRect{500, 380, 560, 480}, kMagenta), 156);
    // Row k has k + 1 pixels and is mirrored in the lower half, so the arrow holds 2 * (1 + ... +
    // 12) = 156. At k = 11 both loops reach the two tip rows.
    for (int k = 0; k < 12; ++k) {
      EXPECT_TRUE(AllOf(fresh, LayoutRect{528, b + k, 529 + k, b + k + 1}, kMagenta)) << k;
      EXPECT_TRUE(AllOf(fresh, LayoutRect{528, b + 23 - k, 529 + k, b + 24 - k}, kMagenta)) << k;
    }
    s.DrawHoverMark(box, 0);
    EXPECT_TRUE(AllOf(fresh, LayoutRect{528, b, 540, b + 24}, kBackgroundGreen));
    // Erasing fills the arrow's full 12 x 24 rectangle, corners included, and nothing beyond it.
    EXPECT_EQ(CountColor(fresh, LayoutRect{0, 0, 762, 512}, kBackgroundGreen), 12 * 24);
  }
}

TEST_F(ScreenTest, LevelHoverShadowOnAndOff) {
  struct Case {
    int box, x0, y0;
  };
  // The first and last button of each player. Box 15 is (15 - 2) % 7 = 6 buttons along in the
  // second row: x = 553 + 150, y = 317 + 28.
  const Case cases[] = {{2, 553, 317}, {8, 703, 317}, {9, 553, 345}, {15, 703, 345}};
  for (const Case& c : cases) {
    for (int on : {1, 0}) {
      // Erasing is tried on a blank canvas too, so what is checked is the shape it paints, which
      // has to match the mark.
      Canvas fresh;
      Screen s(fresh, TestFont());
      s.DrawHoverMark(c.box, on);
      const Color pen = on ? kBlack : kFieldGreen;
      SCOPED_TRACE("box " + std::to_string(c.box) + (on ? " on" : " off"));
      // The row below the button from x0 + 1, the column right of it from y0 + 1.
      EXPECT_TRUE(AllOf(fresh, LayoutRect{c.x0 + 1, c.y0 + 13, c.x0 + 25, c.y0 + 14}, pen));
      EXPECT_TRUE(AllOf(fresh, LayoutRect{c.x0 + 24, c.y0 + 1, c.x0 + 25, c.y0 + 14}, pen));
      // Twenty-four pixels below and thirteen at the side share one corner: 24 + 13 - 1 = 36.
      EXPECT_EQ(CountColor(fresh, LayoutRect{0, 0, 762, 512}, pen), 36);
      EXPECT_EQ(fresh.Pixel(c.x0, c.y0 + 13), kBlank);
      // The line going up leaves out its end point, so the pixel level with the button's top row
      // stays blank.
      EXPECT_EQ(fresh.Pixel(c.x0 + 24, c.y0), kBlank);
      EXPECT_EQ(fresh.Pixel(c.x0 + 25, c.y0 + 13), kBlank);
    }
  }
  // Boxes that do not exist paint nothing.
  screen.DrawHoverMark(16, 1);
  // Valid boxes are 0 to 15, so these two calls try the values just beyond both ends.
  screen.DrawHoverMark(-1, 1);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{0, 0, 762, 512}, kBlank));
}

TEST_F(ScreenTest, MessageLogHoldsEveryLineWrittenAndEveryClearing) {
  std::vector<MessageRecord> messages;
  screen.SetMessageLog(&messages);
  // The turn message goes through ShowMessageLine, so it appears in this log with its "@2" prefix.
  screen.ShowTurnMessage(2, 0);
  screen.ShowMessageLine("Put Panel !", 1, 0);
  screen.ShowMessageLine("Don't put !", 1, 1);
  screen.ClearMessages();
  // The panel clears the area itself before its prompt, which is why the expected list has two
  // clearings in a row. Its captions and digits are not messages and do not appear.
  screen.DrawPlayerSelect(0, 1);
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "@2TURN !"}, {1, "Put Panel !"}, {1, "Don't put !"}, {-1, ""}, {-1, ""}, {0, "SELECT PLAYER !!"}};
  // Must hold before the loop, which indexes both lists by the expected size.
  ASSERT_EQ(messages.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(messages[i].line, expected[i].first) << i;
    EXPECT_EQ(messages[i].text, expected[i].second) << i;
  }
  // Other drawing writes nothing there.
  messages.clear();
  // Counters, captions and kind labels write text as well, but that goes to the text log alone.
  screen.DrawCounter(1, 12);
  screen.DrawButtonLabels(1);
  screen.DrawPlayerKind(2, 3);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace lumovar
