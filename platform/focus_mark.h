// The focus mark: a ring around the target under the keys, yellow edged
// with black so that it shows on every colour of the picture. It is painted
// over a composed picture, never into the game's retained image.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/keyboard.h"

namespace lumovar {

// The mark as a small picture: width x height pixels of 0xAARRGGBB at
// (left, top) of the client area; alpha 0 where the picture shows through.
struct FocusMarkImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// Inside a cell's triangle, along its edges; outside a button's box.
FocusMarkImage DrawFocusMark(const KeyTarget& target);

// Paints the mark into a width x height client picture of 0x00RRGGBB.
void PaintFocusMark(const FocusMarkImage& mark, std::uint32_t* pixels, int width, int height);

}  // namespace lumovar
