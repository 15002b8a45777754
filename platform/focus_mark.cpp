/*
 * Builds the focus ring as a small picture placed in client coordinates, then lays it over a
 * composed picture. DrawFocusMark gives each pixel its distance in pixels from the target's
 * outline, and BandColour turns that distance into black, yellow or transparent. PaintFocusMark
 * copies just the opaque pixels, so the picture shows through elsewhere.
 */
#include "platform/focus_mark.h"

#include <algorithm>
#include <cmath>

#include "screen/hit_test.h"
#include "screen/layout.h"

namespace lumovar {

namespace {

constexpr std::uint32_t kRing = 0xFFFFFF00u;  // opaque yellow
constexpr std::uint32_t kEdge = 0xFF000000u;  // opaque black

// The band of the ring by distance in pixels from the target's outline.
std::uint32_t BandColour(double d, double from) {
  // The band is four pixels deep: black for t in [0, 1), yellow in [1, 3), black in [3, 4). A
  // negative t, on the far side of the outline, stays transparent.
  const double t = d - from;
  if (t < 0 || t >= 4) return 0;
  return t < 1 || t >= 3 ? kEdge : kRing;
}

}  // namespace

FocusMarkImage DrawFocusMark(const KeyTarget& target) {
  FocusMarkImage mark;
  if (target.group == KeyGroup::kBoard) {
    const int row = target.id / kColumns, column = target.id % kColumns;
    const double x = kCellOriginX + kCellHalfWidth * column;
    const double top = kCellOriginY + kCellHeight * row, bottom = top + kCellHeight;
    const double w = kCellHalfWidth;
    // Corners in order round the triangle, so that every edge has the inside
    // on the same side.
    double v[3][2];
    if (target.id & 1) {  // pointing up
      v[0][0] = x; v[0][1] = top; v[1][0] = x + w; v[1][1] = bottom; v[2][0] = x - w; v[2][1] = bottom;
    } else {
      v[0][0] = x - w; v[0][1] = top; v[1][0] = x + w; v[1][1] = top; v[2][0] = x; v[2][1] = bottom;
    }
    mark.left = static_cast<int>(x - w);
    mark.top = static_cast<int>(top);
    mark.width = 2 * kCellHalfWidth + 1;
    mark.height = kCellHeight + 1;
    mark.pixels.assign(static_cast<std::size_t>(mark.width) * mark.height, 0u);
    for (int py = 0; py < mark.height; ++py) {
      for (int px = 0; px < mark.width; ++px) {
        const double cx = mark.left + px + 0.5, cy = mark.top + py + 0.5;
        // The distance inside the triangle: the nearest of its three edges.
        double d = 1e9;
        for (int i = 0; i < 3; ++i) {
          const double* a = v[i];
          const double* b = v[(i + 1) % 3];
          const double ex = b[0] - a[0], ey = b[1] - a[1];
          // The cross product divided by the edge's length is a signed distance, positive inside
          // given the corner order above. A point outside is negative for at least one edge, so
          // the minimum is negative too.
          const double side = (ex * (cy - a[1]) - ey * (cx - a[0])) / std::hypot(ex, ey);
          d = std::min(d, side);
        }
        // The band starts one pixel in from the edges: a centre 2.5 pixels inside gives t = 1.5,
        // yellow.
        mark.pixels[static_cast<std::size_t>(py) * mark.width + px] = BandColour(d, 1.0);
      }
    }
    return mark;
  }
  const ButtonBox& b = ButtonBoxes()[target.id];
  // The reach equals the band's depth in BandColour; a smaller one would cut off the outer black
  // edge.
  constexpr int kReach = 4;
  mark.left = b.left - kReach;
  mark.top = b.top - kReach;
  mark.width = b.right - b.left + 2 * kReach;
  mark.height = b.bottom - b.top + 2 * kReach;
  mark.pixels.assign(static_cast<std::size_t>(mark.width) * mark.height, 0u);
  for (int py = 0; py < mark.height; ++py) {
    for (int px = 0; px < mark.width; ++px) {
      const int x = mark.left + px, y = mark.top + py;
      // Pixels outside the box, by how far: a square ring round it.
      const int dx = std::max({b.left - x, 0, x - (b.right - 1)});
      const int dy = std::max({b.top - y, 0, y - (b.bottom - 1)});
      const int d = std::max(dx, dy);
      mark.pixels[static_cast<std::size_t>(py) * mark.width + px] = d == 0 ? 0u : BandColour(d - 1, 0.0);
    }
  }
  return mark;
}

void PaintFocusMark(const FocusMarkImage& mark, std::uint32_t* pixels, int width, int height) {
  for (int py = 0; py < mark.height; ++py) {
    const int y = mark.top + py;
    if (y < 0 || y >= height) continue;
    for (int px = 0; px < mark.width; ++px) {
      const int x = mark.left + px;
      const std::uint32_t p = mark.pixels[static_cast<std::size_t>(py) * mark.width + px];
      // A mark may hang over the picture's border, so each pixel is clipped before it is written.
      if (x < 0 || x >= width || (p >> 24) == 0) continue;
      pixels[static_cast<std::size_t>(y) * width + x] = p & 0x00FFFFFFu;
    }
  }
}

}  // namespace lumovar
