#include "platform/cursor_image.h"

#include <cstring>

namespace lumovar {

namespace {

// 'X' black, 'o' white, 's' sand; anything else is transparent.
constexpr const char* kArrow[] = {
    "X",
    "XX",
    "XoX",
    "XooX",
    "XoooX",
    "XooooX",
    "XoooooX",
    "XooooooX",
    "XoooooooX",
    "XooooooooX",
    "XoooooooooX",
    "XooooooXXXXX",
    "XoooXooX",
    "XooX XooX",
    "XoX  XooX",
    "XX    XooX",
    "X     XooX",
    "       XooX",
    "       XooX",
    "        XX",
};

constexpr const char* kHourglass[] = {
    "XXXXXXXXXX",
    " XooooooX",
    " XssssssX",
    " XossssoX",
    "  XossoX",
    "   XssX",
    "   XooX",
    "  XoosoX",
    " XoossooX",
    " XossssoX",
    " XssssssX",
    "XXXXXXXXXX",
};

void Stamp(CursorImage& image, const char* const* art, int rows, int left, int top) {
  for (int r = 0; r < rows; ++r) {
    const char* row = art[r];
    const int n = static_cast<int>(std::strlen(row));
    for (int c = 0; c < n; ++c) {
      std::uint32_t colour = 0;
      switch (row[c]) {
        case 'X': colour = 0xFF000000; break;
        case 'o': colour = 0xFFFFFFFF; break;
        case 's': colour = 0xFFE0B030; break;
        default: continue;
      }
      const int x = left + c, y = top + r;
      if (x >= 0 && x < image.width && y >= 0 && y < image.height)
        image.pixels[y * image.width + x] = colour;
    }
  }
}

}  // namespace

CursorImage DrawAppStartCursor() {
  CursorImage image;
  image.width = 32;
  image.height = 32;
  image.pixels.assign(32 * 32, 0);
  Stamp(image, kArrow, sizeof kArrow / sizeof *kArrow, 0, 0);
  // The hourglass sits below and to the right of the arrow's head, clear of
  // its tail, so the arrow keeps its usual shape and hot spot.
  Stamp(image, kHourglass, sizeof kHourglass / sizeof *kHourglass, 12, 12);
  return image;
}

}  // namespace lumovar
