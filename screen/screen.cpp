/*
 * Paints the parts of the game screen into one shared canvas, with positions mostly from the
 * layout constants and colours from the palette. Nothing here remembers what is on the screen: a
 * routine paints over whatever is there, so the caller's order decides what stays visible. The
 * backdrop fills the whole image and has to come first. Text passes through DrawShadowText, which
 * can also record it, while changes to the message area go to a log of their own.
 */
#include "screen/screen.h"

#include <cstdio>

#include "screen/hit_test.h"
#include "screen/layout.h"
#include "screen/palette.h"

namespace lumovar {

const char* const kCreditLines[2] = {
    "Lumovar: flip the panels",
    "C++, SDL2 and FreeType",
};

// Each caption is eight cells wide, a full-width letter counting as two: "Ｅ Ｎ Ｄ" is 2+1+2+1+2. At
// 24 pixels a cell that makes 192, the width DrawButtonLabels clears.
const std::array<std::array<const char*, 2>, 5> kCaptionTable = {{
    {"NEW GAME", "Ｅ Ｎ Ｄ"},
    {"Ｙ Ｅ Ｓ", " Ｎ  Ｏ "},
    {"Ｙ Ｅ Ｓ", " Ｎ  Ｏ "},
    {"Ｙ Ｅ Ｓ", " Ｎ  Ｏ "},
    {"ＧＡＭＥ", "Ｅ Ｎ Ｄ"},
}};

Screen::Screen(Canvas& canvas, CellFont& font) : canvas_(canvas), font_(font) {}

void Screen::DrawShadowText(int x, int y, Color shadow, Color text, int h, int w,
                            std::string_view utf8) {
  if (log_ != nullptr) log_->push_back(TextRecord{x, y, text, h, w, std::string(utf8)});
  // The shadow goes first so that the letters cover it where they overlap. Integer division sets
  // the offset: 48 x 24 cells give 2 right and 3 down, 16 x 8 cells give 1 and 1.
  font_.DrawText(canvas_, x + w / 24 + 1, y + h / 24 + 1, shadow, h, w, utf8);
  font_.DrawText(canvas_, x, y, text, h, w, utf8);
}

void Screen::DrawBackdrop() {
  // The fill runs to the client area's width; the image cuts it off.
  canvas_.FillRect(0, 0, 768, 512, kBackgroundGreen);

  static const Point kStar[13] = {{256, 4},   {340, 130}, {508, 130}, {424, 256}, {508, 382},
                                  {340, 382}, {256, 508}, {172, 382}, {4, 382},   {88, 256},
                                  {4, 130},   {172, 130}, {256, 4}};
  canvas_.Polygon(kStar, 13, kBlack, kFieldGreen);

  static const Point kLeftBanner[5] = {{3, 42}, {227, 42}, {205, 74}, {3, 74}, {3, 42}};
  canvas_.Polygon(kLeftBanner, 5, kBlue, kBlue);
  canvas_.FillRect(kLeftBannerStrip.left, kLeftBannerStrip.top, kLeftBannerStrip.right,
                   kLeftBannerStrip.bottom, kCyan);
  DrawShadowText(8, 30, kGrey, kLightGreen, 24, 24, "Vendolar");
  DrawShadowText(32, 58, kGrey, kLightGreen, 24, 24, "Quimbel");

  static const Point kRightBanner[5] = {{508, 42}, {284, 42}, {306, 74}, {508, 74}, {508, 42}};
  canvas_.Polygon(kRightBanner, 5, kRed, kRed);
  canvas_.FillRect(kRightBannerStrip.left, kRightBannerStrip.top, kRightBannerStrip.right,
                   kRightBannerStrip.bottom, kYellow);
  DrawShadowText(312, 30, kGrey, kLightGreen, 24, 24, "kanurtoS");
  DrawShadowText(312, 58, kGrey, kLightGreen, 24, 24, "lebmiuQ");

  // The band comes before the credits because both credit lines share rows with it; filled later,
  // it would cut into them.
  canvas_.FillRect(kFooterBand.left, kFooterBand.top, kFooterBand.right, kFooterBand.bottom,
                   kFieldGreen);
  for (int i = 0; i < 2; ++i)
    DrawShadowText(kCreditX, kCreditY[i], kGrey, kLightGreen, 16, 8, kCreditLines[i]);
}

void Screen::DrawCell(Cell cell, Owner owner) {
  const int x = kCellHalfWidth * (cell % kColumns) + kCellOriginX;
  const int y = kCellHeight * (cell / kColumns) + kCellOriginY;
  const int h = kCellHeight, s = kCellHalfWidth;
  // Odd slots point up, even ones down. The odd number of columns flips the parity from row to
  // row, so slots above each other point opposite ways: with 19 columns, slot 58 is row 3, column
  // 1 and points down, though slot 1 points up.
  if (cell & 1) {
    const Point up[4] = {{x, y}, {x - s, y + h}, {x + s, y + h}, {x, y}};
    canvas_.Polygon(up, 4, kBlack, OwnerColor(owner));
  } else {
    const Point down[4] = {{x, y + h}, {x - s, y}, {x + s, y}, {x, y + h}};
    canvas_.Polygon(down, 4, kBlack, OwnerColor(owner));
  }
}

void Screen::DrawPlayerKind(int player, int kind) {
  const int t = kKindLabelTop[player == 1 ? 1 : 2];
  // Clears both text rows, so a change from computer to human leaves no level behind.
  canvas_.FillRect(kKindLabelLeft, t, kKindLabelRight, t + kKindLabelHeight, kBackgroundGreen);
  DrawShadowText(kKindLabelLeft, t, kGrey, kLightGreen, 24, 12, kind == 0 ? "MAN" : "COM");
  if (kind >= 1 && kind <= 6) {
    char text[8];
    // Kinds 1 to 6 stand for levels 0 to 5: kind 3 reads "LV2".
    std::snprintf(text, sizeof text, "LV%1d", kind - 1);
    DrawShadowText(kKindLabelLeft, t + 24, kGrey, kLightGreen, 24, 12, text);
  }
}

void Screen::DrawTurnMarker(int player) {
  const LayoutRect& one = kTurnStrip[1];
  const LayoutRect& two = kTurnStrip[2];
  canvas_.FillRect(one.left, one.top, one.right, one.bottom, player == 1 ? kCyan : kBlue);
  canvas_.FillRect(two.left, two.top, two.right, two.bottom, player == 2 ? kYellow : kRed);
}

void Screen::DrawRestLabel() {
  DrawShadowText(kRestLabelX, kRestLabelY, kGrey, kLightGreen, 24, 24, "REST");
  // Drawn after the label so that it covers any shadow reaching down into it. It also covers
  // counter 0, which has to be drawn afterwards.
  canvas_.FillRect(kRestBox.left, kRestBox.top, kRestBox.right, kRestBox.bottom, kCellGreen);
}

void Screen::DrawCounter(int index, int value) {
  if (index < 0 || index > 2) return;
  const int t = kCounterTop[index];
  canvas_.FillRect(kCounterLeft, t, kCounterRight, t + kCounterHeight, OwnerColor(index));
  char text[16];
  // Padding to three characters right-aligns the number: 3 becomes "  3", its digit in the third
  // cell.
  std::snprintf(text, sizeof text, "%3d", value);
  DrawShadowText(kCounterTextX, t, kGrey, kWhite, 48, 24, text);
}

void Screen::ShowMessageLine(std::string_view text, int line, int clear) {
  // Logged before the swatch prefix is stripped, so this log keeps "@2TURN !" where the text log
  // gets "TURN !".
  if (messages_ != nullptr) messages_->push_back(MessageRecord{line, std::string(text)});
  const int t = kMessageTop + kMessageLineStep * line;
  if (clear != 0)
    canvas_.FillRect(kMessageLeft, t, kMessageRight, t + kMessageLineHeight, kFieldGreen);
  int x = kMessageLeft;
  // Only the Owner digits 0..2 name a swatch colour.
  if (text.size() >= 2 && text[0] == '@' && text[1] >= '0' && text[1] <= '2') {
    canvas_.FillRect(kMessageLeft, t, kMessageLeft + kSwatchWidth, t + kMessageLineHeight,
                     OwnerColor(text[1] - '0'));
    // Shortens just this function's view; the caller's text is untouched.
    text.remove_prefix(2);
    x = kSwatchTextX;
  }
  DrawShadowText(x, t, kBlack, kLightGreen, 24, 12, text);
}

void Screen::ShowTurnMessage(int player, int line) {
  char text[16];
  std::snprintf(text, sizeof text, "@%1dTURN !", player);
  ShowMessageLine(text, line, 0);
}

void Screen::ClearMessages() {
  if (messages_ != nullptr) messages_->push_back(MessageRecord{-1, std::string()});
  canvas_.FillRect(kMessageArea.left, kMessageArea.top, kMessageArea.right, kMessageArea.bottom,
                   kFieldGreen);
}

void Screen::DrawPlayerSelect(int kind1, int kind2) {
  ClearMessages();
  ShowMessageLine("SELECT PLAYER !!", 0, 0);
  for (int p = 1; p <= 2; ++p) {
    const int t = kSelectCaptionTop + kSelectRowStep * (p - 1);
    canvas_.FillRect(kManCaptionBox.left, t, kManCaptionBox.right, t + kSelectCaptionHeight, kGrey);
    canvas_.FillRect(kComputerCaptionBox.left, t, kComputerCaptionBox.right,
                     t + kSelectCaptionHeight, kGrey);
    DrawShadowText(kManCaptionX, t, kFieldGreen, kLightGreen, 12, 6, "MAN");
    DrawShadowText(kComputerCaptionX, t, kFieldGreen, kLightGreen, 12, 6, "COMPUTER");
    const int kind = p == 1 ? kind1 : kind2;
    for (int k = 0; k <= 6; ++k) DrawLevelButton(p, k, k == kind);
  }
}

void Screen::DrawLevelButton(int player, int kind, bool selected) {
  const int t = kLevelButtonTop + kSelectRowStep * (player - 1);
  const int left = kLevelButtonLeft + kLevelButtonStep * kind;
  const Color fill = player == 1 ? (selected ? kCyan : kBlue) : (selected ? kMagenta : kRed);
  canvas_.FillRect(left, t, left + kLevelButtonWidth, t + kLevelButtonHeight, fill);
  if (kind >= 1 && kind <= 6) {
    // The range check above keeps this to one digit, '0' to '5'; kind 0 is the human button and
    // stays blank.
    const char digit[2] = {static_cast<char>('0' + kind - 1), '\0'};
    DrawShadowText(kLevelDigitX + kLevelButtonStep * kind, t, selected ? kWhite : kGrey,
                   selected ? kGrey : kWhite, 12, 6, digit);
  }
}

void Screen::DrawButtonLabels(int row) {
  if (row < 0 || row >= static_cast<int>(kCaptionTable.size())) return;
  canvas_.FillRect(kCommandCaptions.left, kCommandCaptions.top, kCommandCaptions.right,
                   kCommandCaptions.bottom, kBackgroundGreen);
  DrawShadowText(kCommandCaptionX, kCommandCaptionY[0], kGrey, kCyan, 24, 24,
                 kCaptionTable[row][0]);
  DrawShadowText(kCommandCaptionX, kCommandCaptionY[1], kGrey, kYellow, 24, 24,
                 kCaptionTable[row][1]);
}

void Screen::DrawHoverMark(int box, int on) {
  if (box < 0 || box >= kButtonBoxCount) return;
  if (box < 2) {
    const int b = kCommandCaptionY[box];
    if (on != 0) {
      const Point arrow[5] = {{528, b}, {539, b + 11}, {539, b + 12}, {528, b + 23}, {528, b}};
      canvas_.Polygon(arrow, 5, kMagenta, kMagenta);
    } else {
      canvas_.FillRect(kCommandArrowLeft, b, kCommandArrowRight, b + kCommandArrowHeight,
                       kBackgroundGreen);
    }
    return;
  }
  // Boxes 2 to 15 are seven buttons for each player: box 9 gives column 0, row 1, player 2's first
  // button.
  const int x0 = kLevelButtonLeft + kLevelButtonStep * ((box - 2) % 7);
  const int y0 = kLevelButtonTop + kSelectRowStep * ((box - 2) / 7);
  // Erasing paints the colour that ClearMessages puts behind the buttons.
  const Color pen = on != 0 ? kBlack : kFieldGreen;
  // The mark runs just outside the button's fill, along the bottom and up the right side, so
  // neither drawing nor erasing touches the button.
  canvas_.MoveTo(x0 + 1, y0 + kLevelButtonHeight);
  canvas_.LineTo(x0 + kLevelButtonWidth, y0 + kLevelButtonHeight, pen);
  canvas_.LineTo(x0 + kLevelButtonWidth, y0, pen);
}

}  // namespace lumovar
