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

// The ground of the maskable icon: the game's background green.
constexpr std::uint32_t kMaskableIconGround = 0xFF005200;

// A web app's maskable icon, size x size and opaque: the star, 75 % of the
// edge, centred (its tips touch the circle around its picture, so they stay
// inside the middle circle of 80 % of the edge that every mask keeps), on
// the ground colour to the edges, as a mask may show any part of the square.
// Throws std::invalid_argument as DrawAppIcon does.
std::vector<std::uint32_t> DrawMaskableAppIcon(int size);

}  // namespace lumovar
