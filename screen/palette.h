// Every colour on the screen, and the colours of the three Owners.
#pragma once

#include "board/board.h"
#include "screen/canvas.h"

namespace lumovar {

constexpr Color kBackgroundGreen = Rgb(0, 82, 0);
constexpr Color kCellGreen = Rgb(0, 98, 0);
constexpr Color kFieldGreen = Rgb(65, 90, 65);
constexpr Color kBlue = Rgb(90, 90, 246);
constexpr Color kRed = Rgb(246, 90, 90);
constexpr Color kCyan = Rgb(90, 246, 246);
constexpr Color kYellow = Rgb(246, 246, 90);
constexpr Color kMagenta = Rgb(246, 90, 246);
constexpr Color kLightGreen = Rgb(90, 246, 90);
constexpr Color kGrey = Rgb(90, 90, 90);
constexpr Color kWhite = Rgb(246, 246, 246);
constexpr Color kBlack = Rgb(0, 0, 0);
// The strength switch when it is on.
constexpr Color kMaroon = Rgb(128, 0, 0);
constexpr Color kPureRed = Rgb(255, 0, 0);

// Indexed by Owner: empty cells, player 1, player 2.
constexpr Color kOwnerColors[3] = {kCellGreen, kBlue, kRed};

// The colour of Owner 0..2; black for anything else, so that a bad Owner can
// never read outside the table.
constexpr Color OwnerColor(Owner owner) {
  return owner >= 0 && owner <= 2 ? kOwnerColors[owner] : kBlack;
}

}  // namespace lumovar
