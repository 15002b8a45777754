// Where everything sits on the 762 x 512 image. Rectangles are half-open:
// (left, top)-(right, bottom) paints columns left..right-1, rows top..bottom-1.
#pragma once

namespace lumovar {

struct LayoutRect {
  int left, top, right, bottom;
};

// Pointer positions left of this belong to the board, the rest to the panel.
constexpr int kBoardHalfWidth = 512;

// Board cells: column c, row r has its centre x at 26c + 22 and its top y at
// 39r + 22; every triangle is 52 wide and 39 high.
constexpr int kCellOriginX = 22;
constexpr int kCellOriginY = 22;
constexpr int kCellHalfWidth = 26;
constexpr int kCellHeight = 39;

// Title banners and footer.
constexpr LayoutRect kLeftBannerStrip{0, 42, 3, 75};
constexpr LayoutRect kRightBannerStrip{509, 42, 512, 75};
constexpr LayoutRect kFooterBand{0, 468, 208, 484};
constexpr int kCreditX = 8;
constexpr int kCreditY[2] = {456, 478};

// Kind labels, by player 1 and 2 (index 0 unused).
constexpr int kKindLabelLeft = 552;
constexpr int kKindLabelRight = 588;
constexpr int kKindLabelTop[3] = {0, 38, 102};
constexpr int kKindLabelHeight = 50;

// Turn strips, by player.
constexpr LayoutRect kTurnStrip[3] = {{0, 0, 0, 0}, {592, 40, 608, 88}, {592, 104, 608, 152}};

// Counters, indexed like the Owner colours: empty cells, player 1, player 2.
constexpr int kCounterLeft = 608;
constexpr int kCounterRight = 712;
constexpr int kCounterTop[3] = {192, 40, 104};
constexpr int kCounterHeight = 48;
constexpr int kCounterTextX = 632;

// "REST" and the empty-cell box.
constexpr int kRestLabelX = 580;
constexpr int kRestLabelY = 168;
constexpr LayoutRect kRestBox{592, 192, 712, 240};

// Message area and its lines.
constexpr LayoutRect kMessageArea{528, 260, 744, 376};
constexpr int kMessageLeft = 540;
constexpr int kMessageRight = 732;
constexpr int kMessageTop = 272;
constexpr int kMessageLineStep = 32;
constexpr int kMessageLineHeight = 24;
constexpr int kSwatchWidth = 24;
constexpr int kSwatchTextX = 572;

// Player selection panel: a caption row per player, its buttons below.
constexpr int kSelectCaptionTop = 304;
constexpr int kSelectRowStep = 28;
constexpr int kSelectCaptionHeight = 13;
constexpr LayoutRect kManCaptionBox{553, 0, 577, 13};        // top relative to the row
constexpr LayoutRect kComputerCaptionBox{578, 0, 728, 13};
constexpr int kManCaptionX = 555;
constexpr int kComputerCaptionX = 578;
constexpr int kLevelButtonLeft = 553;
constexpr int kLevelButtonTop = 317;
constexpr int kLevelButtonWidth = 24;
constexpr int kLevelButtonHeight = 13;
constexpr int kLevelButtonStep = 25;
constexpr int kLevelDigitX = 567;  // plus 25 per kind

// Command captions and their hover arrows.
constexpr LayoutRect kCommandCaptions{544, 400, 736, 464};
constexpr int kCommandCaptionX = 544;
constexpr int kCommandCaptionY[2] = {400, 440};
constexpr int kCommandArrowLeft = 528;
constexpr int kCommandArrowRight = 540;
constexpr int kCommandArrowHeight = 24;

}  // namespace lumovar
