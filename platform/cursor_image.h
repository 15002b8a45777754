// The arrow with a small hourglass, drawn by the program: window systems such
// as X11 have no cursor of their own for it (their "wait arrow" is the same
// watch as the hourglass), so the shell makes a colour cursor from this.
#pragma once

#include <cstdint>
#include <vector>

namespace lumovar {

struct CursorImage {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row-major
};

CursorImage DrawAppStartCursor();

}  // namespace lumovar
