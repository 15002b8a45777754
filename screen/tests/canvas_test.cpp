/*
 * Checks the canvas drawing routines against exact integer geometry. SegmentPixels gives the pixel
 * set of a segment, which is itself tested against the ideal line and then serves as the reference
 * for LineTo and for polygon outlines. PixelsOf collects what a canvas really shows in one colour,
 * so whole sets can be compared. The random tests use fixed seeds, so a failing case comes back on
 * the next run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "screen/canvas.h"
#include "screen/tests/probe.h"

namespace lumovar {
namespace {

constexpr Color kWhiteBlank = 0xFFFFFF;
constexpr Color kPen = Rgb(0, 0, 0);
constexpr Color kBrush = Rgb(10, 200, 30);

using PixelSet = std::set<std::pair<int, int>>;

// The set drops repeated pixels and forgets their order, so two segments compare equal when they
// light the same pixels.
PixelSet SegmentPixels(Point a, Point b) {
  PixelSet s;
  ForEachSegmentPixel(a, b, -1000000, 1000000, [&](int x, int y) { s.insert({x, y}); });
  return s;
}

PixelSet PixelsOf(const Canvas& canvas, Color color) {
  PixelSet s;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.Pixel(x, y) == color) s.insert({x, y});
  return s;
}

// Inside or on the boundary of triangle abc, exactly.
bool InClosedTriangle(Point p, Point a, Point b, Point c) {
  // The sign tells on which side of the line o-u the point v lies, and zero means on it. The
  // products are widened to long long before they are formed.
  auto cross = [](Point o, Point u, Point v) {
    return static_cast<long long>(u.x - o.x) * (v.y - o.y) -
           static_cast<long long>(u.y - o.y) * (v.x - o.x);
  };
  const long long d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  // Accepting all signs non-negative or all non-positive makes the result independent of the
  // vertex order, and a zero lets edge points count as inside.
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

TEST(Canvas, StartsBlankWhiteAndReadsZeroOutside) {
  Canvas canvas;
  EXPECT_EQ(canvas.width(), 762);
  EXPECT_EQ(canvas.height(), 512);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{0, 0, 762, 512}, kWhiteBlank));
  EXPECT_EQ(canvas.Pixel(-1, 0), 0u);
  EXPECT_EQ(canvas.Pixel(762, 0), 0u);
  EXPECT_EQ(canvas.Pixel(0, 512), 0u);
  EXPECT_FALSE(canvas.dirty());
}

TEST(Canvas, FillRectLeavesRightColumnAndBottomRowOut) {
  struct Case {
    LayoutRect rect;
    LayoutRect painted;  // empty when nothing is painted
  };
  const Case cases[] = {
      {{2, 3, 5, 7}, {2, 3, 5, 7}},
      {{4, 4, 5, 5}, {4, 4, 5, 5}},          // one pixel
      {{4, 4, 4, 9}, {0, 0, 0, 0}},          // no width
      {{6, 6, 3, 9}, {0, 0, 0, 0}},          // right before left
      {{-5, -3, 3, 2}, {0, 0, 3, 2}},        // clipped at the top left
      {{15, 17, 99, 99}, {15, 17, 20, 20}},  // clipped at the bottom right
      {{-9, -9, 99, 99}, {0, 0, 20, 20}},
      {{30, 0, 40, 10}, {0, 0, 0, 0}},       // wholly outside
  };
  for (const Case& c : cases) {
    Canvas canvas(20, 20);
    canvas.FillRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, kBrush);
    // The area and the AllOf check work together: {2, 3, 5, 7} needs exactly 3 * 4 = 12 brush
    // pixels, and all 12 inside the rectangle, so none can lie elsewhere.
    const int area = (c.painted.right - c.painted.left) * (c.painted.bottom - c.painted.top);
    EXPECT_EQ(CountColor(canvas, LayoutRect{0, 0, 20, 20}, kBrush), area) << c.rect.left << "," << c.rect.top;
    if (area > 0) {
      EXPECT_TRUE(AllOf(canvas, c.painted, kBrush));
    }
  }
}

TEST(Canvas, SetPixelClipsAndMarksDirty) {
  Canvas canvas(4, 4);
  canvas.SetPixel(-1, 2, kPen);
  canvas.SetPixel(4, 0, kPen);
  canvas.SetPixel(1, 4, kPen);
  EXPECT_EQ(CountColor(canvas, LayoutRect{0, 0, 4, 4}, kPen), 0);
  canvas.SetPixel(3, 3, kPen);
  EXPECT_EQ(canvas.Pixel(3, 3), kPen);
  EXPECT_TRUE(canvas.dirty());
  // The flag stays set until it is cleared here, so the next check proves that FillRect sets it by
  // itself.
  canvas.ClearDirty();
  EXPECT_FALSE(canvas.dirty());
  canvas.FillRect(0, 0, 1, 1, kBrush);
  EXPECT_TRUE(canvas.dirty());
}

TEST(Canvas, SegmentsAreTheSameEitherWayAndFollowTheLine) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-40, 40);
  for (int n = 0; n < 3000; ++n) {
    const Point a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    const PixelSet forward = SegmentPixels(a, b);
    // Neighbouring shapes walk a shared edge in opposite directions, so a difference here would
    // leave ragged borders between them.
    ASSERT_EQ(forward, SegmentPixels(b, a)) << a.x << "," << a.y << " " << b.x << "," << b.y;
    const int dx = b.x - a.x, dy = b.y - a.y;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    // There is one pixel per step of the longer axis, both ends included: (0,0) to (5,2) has 6.
    ASSERT_EQ(static_cast<int>(forward.size()), std::max(std::abs(dx), std::abs(dy)) + 1);
    ASSERT_TRUE(forward.count({a.x, a.y}) && forward.count({b.x, b.y}));
    for (const auto& [x, y] : forward) {
      // Within half a pixel of the exact line along the minor axis.
      const long long along = xMajor ? dx : dy, across = xMajor ? dy : dx;
      const long long t = xMajor ? x - a.x : y - a.y;
      const long long minor = xMajor ? y - a.y : x - a.x;
      // The longer axis has no length only when both ends coincide, and then there is no line to
      // measure against.
      if (along == 0) continue;
      // This is the half-pixel bound multiplied by 2 * |along| to stay in integers. For (0,0) to
      // (5,2) at t = 1, minor 0 gives 4 <= 5 and passes, while minor 1 gives 6 and fails.
      ASSERT_LE(std::llabs(2 * (minor * along - t * across)), std::llabs(along))
          << x << "," << y;
    }
  }
}

TEST(Canvas, LineToLeavesItsEndPointUnpaintedAndMovesOn) {
  struct Case {
    Point from, to;
  };
  const Case cases[] = {{{2, 2}, {12, 2}}, {{12, 3}, {2, 3}},  {{5, 1}, {5, 15}},
                        {{1, 1}, {15, 15}}, {{3, 17}, {9, 2}}, {{17, 4}, {1, 9}}};
  for (const Case& c : cases) {
    Canvas canvas(20, 20);
    canvas.MoveTo(c.from.x, c.from.y);
    canvas.LineTo(c.to.x, c.to.y, kPen);
    PixelSet expected = SegmentPixels(c.from, c.to);
    // Only the end point may be missing, so the start has to be painted.
    expected.erase({c.to.x, c.to.y});
    EXPECT_EQ(PixelsOf(canvas, kPen), expected) << c.from.x << "," << c.from.y;
    EXPECT_EQ(canvas.Pixel(c.to.x, c.to.y), kWhiteBlank);
    // The next line starts where this one ended, so the corner is lit.
    canvas.LineTo(c.from.x, c.from.y, kBrush);
    EXPECT_EQ(canvas.Pixel(c.to.x, c.to.y), kBrush);
  }
  // A line to the current point paints nothing.
  Canvas canvas(5, 5);
  canvas.MoveTo(2, 2);
  canvas.LineTo(2, 2, kPen);
  EXPECT_EQ(CountColor(canvas, LayoutRect{0, 0, 5, 5}, kPen), 0);
}

TEST(Canvas, LinesAndPolygonsClipToTheImage) {
  Canvas canvas(30, 20);
  // The ends are 2,000,000,000 apart, which still fits a 32-bit int, but doubling that difference
  // would not. The line also has to be clipped, since stepping through each of its pixels would
  // take far too long.
  canvas.MoveTo(-1000000000, 5);
  canvas.LineTo(1000000000, 5, kPen);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{0, 5, 30, 6}, kPen));
  canvas.MoveTo(7, -1000000000);
  canvas.LineTo(7, 1000000000, kBrush);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{7, 0, 8, 20}, kBrush));

  Canvas poly(30, 20);
  // The long side is the line x + y = 100, while the farthest image pixel has x + y = 48. The
  // whole image is thus interior and no outline pixel shows.
  const Point big[3] = {{-100, -100}, {200, -100}, {-100, 200}};
  poly.Polygon(big, 3, kPen, kBrush);
  EXPECT_TRUE(AllOf(poly, LayoutRect{0, 0, 30, 20}, kBrush));
  const Point away[3] = {{100, 100}, {120, 100}, {110, 130}};
  Canvas untouched(30, 20);
  untouched.Polygon(away, 3, kPen, kBrush);
  // A null list with count 0 has to be accepted and paint nothing.
  untouched.Polygon(nullptr, 0, kPen, kBrush);
  EXPECT_TRUE(AllOf(untouched, LayoutRect{0, 0, 30, 20}, kWhiteBlank));
}

// Fill and outline of a triangle: the outline is exactly its three edges,
// every vertex lit; fill and outline together cover every pixel inside or on
// the triangle; the fill paints nothing outside it.
TEST(Canvas, PolygonFillMeetsItsOutlineWithNoGap) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(2, 57);
  for (int n = 0; n < 400; ++n) {
    // Coordinates 2..57 stay inside the 60 x 60 canvas, so clipping plays no part here.
    const Point a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)}, c{coord(rng), coord(rng)};
    // With the three points on one line, InClosedTriangle would accept that entire line, even
    // beyond the vertices.
    if ((b.x - a.x) * (c.y - a.y) == (b.y - a.y) * (c.x - a.x)) continue;  // no area
    Canvas canvas(60, 60);
    const Point tri[3] = {a, b, c};
    canvas.Polygon(tri, 3, kPen, kBrush);
    PixelSet outline = SegmentPixels(a, b);
    for (const auto& p : SegmentPixels(b, c)) outline.insert(p);
    for (const auto& p : SegmentPixels(c, a)) outline.insert(p);
    // Equality also shows that the pen wins wherever fill and outline share a pixel.
    ASSERT_EQ(PixelsOf(canvas, kPen), outline);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool inside = InClosedTriangle(Point{x, y}, a, b, c);
        const Color px = canvas.Pixel(x, y);
        if (inside) {
          ASSERT_NE(px, kWhiteBlank) << "gap at " << x << "," << y;
        }
        // Only the fill is held to the exact triangle. Outline pixels are rounded and may lie up
        // to half a pixel outside it.
        if (px == kBrush) {
          ASSERT_TRUE(inside) << "fill outside at " << x << "," << y;
        }
      }
  }
}

TEST(Canvas, ConcavePolygonFillsOnlyItsInside) {
  // A notched shape: the notch between the two prongs stays blank.
  const Point shape[7] = {{2, 2}, {10, 2}, {10, 12}, {20, 12}, {20, 2}, {28, 2}, {15, 25}};
  Canvas canvas(30, 30);
  canvas.Polygon(shape, 7, kPen, kBrush);
  // Row 6 crosses the outline four times, so filling from the first crossing to the last would
  // paint this pixel.
  EXPECT_EQ(canvas.Pixel(15, 6), kWhiteBlank);   // in the notch
  EXPECT_EQ(canvas.Pixel(6, 5), kBrush);         // left prong
  EXPECT_EQ(canvas.Pixel(24, 5), kBrush);        // right prong
  EXPECT_EQ(canvas.Pixel(15, 18), kBrush);       // below the notch
  for (const Point& p : shape) EXPECT_EQ(canvas.Pixel(p.x, p.y), kPen);
}

}  // namespace
}  // namespace lumovar
