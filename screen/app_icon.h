// The application icon, drawn by code so that the window, the desktop menu and
// the Windows executable all show the same picture: a six-pointed star of
// twelve triangles in the players' blue and red, outlined in black, on a
// transparent ground.
#pragma once

#include <cstdint>
#include <vector>

namespace lumovar {

// Smallest and largest edge DrawAppIcon accepts.
constexpr int kMinAppIconSize = 1;
constexpr int kMaxAppIconSize = 1024;

// The icon as size x size pixels, 0xAARRGGBB (straight, not premultiplied
// alpha), row-major from the top-left. Throws std::invalid_argument for a size
// outside [kMinAppIconSize, kMaxAppIconSize].
std::vector<std::uint32_t> DrawAppIcon(int size);

}  // namespace lumovar
