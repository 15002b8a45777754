/*
 * Paints rectangles, lines and polygons into one row-major pixel array, clipping each to the
 * image. LineTo starts from the point left by MoveTo or by the previous LineTo, while Polygon
 * takes its own vertices and leaves that point alone. Both trace their edges with
 * ForEachSegmentPixel. Each primitive marks the canvas dirty on entry, even when nothing visible
 * changes.
 */
#include "screen/canvas.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace lumovar {

namespace {

constexpr Color kBlankWhite = 0xFFFFFF;

// Where a polygon edge crosses a scanline: num / den with den > 0.
struct Crossing {
  std::int64_t num, den;
};

// Cross-multiplying compares the fractions without rounding, and keeps the order because both
// denominators are positive: 7/2 comes before 11/3 since 21 < 22.
bool Before(const Crossing& a, const Crossing& b) {
  return a.num * b.den < b.num * a.den;
}

// Needs d > 0, as FloorDiv does. For 7/2, the floor of -7/2 is -4, so the result is 4.
std::int64_t CeilDiv(std::int64_t n, std::int64_t d) {
  return -canvas_detail::FloorDiv(-n, d);
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, kBlankWhite) {}

void Canvas::FillRect(int left, int top, int right, int bottom, Color brush) {
  dirty_ = true;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  // An empty or fully clipped rectangle must leave here, before the row pointer and length are
  // formed from it.
  if (left >= right || top >= bottom) return;
  for (int y = top; y < bottom; ++y) {
    Color* row = &pixels_[Index(left, y)];
    std::fill(row, row + (right - left), brush);
  }
}

void Canvas::LineTo(int x, int y, Color pen) {
  dirty_ = true;
  const Point from = current_;
  const Point to{x, y};
  current_ = to;
  const bool xMajor = std::abs(static_cast<long long>(to.x) - from.x) >=
                      std::abs(static_cast<long long>(to.y) - from.y);
  // This range clips only the major axis, using the same tie rule as ForEachSegmentPixel; the
  // minor coordinate still needs the Inside test.
  ForEachSegmentPixel(from, to, 0, (xMajor ? width_ : height_) - 1,
                      [&](int px, int py) {
                        if (px == to.x && py == to.y) return;
                        if (Inside(px, py)) pixels_[Index(px, py)] = pen;
                      });
}

void Canvas::Polygon(const Point* points, int count, Color pen, Color brush) {
  dirty_ = true;
  if (points == nullptr || count <= 0) return;

  // The inside: on each row, the spans between pairs of edge crossings (each
  // edge counted over its half-open range of rows), every pixel centre inside
  // or on the boundary. The outline painted next covers the boundary, so fill
  // and outline meet without a gap.
  int minY = INT_MAX, maxY = INT_MIN;
  for (int i = 0; i < count; ++i) {
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  minY = std::max(minY, 0);
  maxY = std::min(maxY, height_ - 1);
  std::vector<Crossing> crossings;
  crossings.reserve(static_cast<std::size_t>(count));
  for (int y = minY; y <= maxY; ++y) {
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const Point p = points[i];
      const Point q = points[(i + 1) % count];
      if (p.y == q.y) continue;
      const int lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
      // Leaving out the lower end counts a vertex between two descending edges once, so crossings
      // pair up. The polygon's bottom row gets no fill, only outline.
      if (y < lo || y >= hi) continue;
      std::int64_t den = static_cast<std::int64_t>(q.y) - p.y;
      // From (0, 0) to (3, 2), row 1 gives 3 / 2, an exact x of 1.5.
      std::int64_t num = static_cast<std::int64_t>(p.x) * den +
                         (static_cast<std::int64_t>(y) - p.y) *
                             (static_cast<std::int64_t>(q.x) - p.x);
      if (den < 0) {
        den = -den;
        num = -num;
      }
      crossings.push_back(Crossing{num, den});
    }
    std::sort(crossings.begin(), crossings.end(), Before);
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      // Rounding inwards keeps to pixel centres within the span: crossings at 3/2 and 9/2 fill
      // columns 2 to 4.
      const std::int64_t from =
          std::max<std::int64_t>(CeilDiv(crossings[k].num, crossings[k].den), 0);
      const std::int64_t to = std::min<std::int64_t>(
          canvas_detail::FloorDiv(crossings[k + 1].num, crossings[k + 1].den), width_ - 1);
      // A span can miss every centre: 5/4 to 7/4 gives from 2 and to 1.
      if (from > to) continue;
      Color* row = &pixels_[Index(static_cast<int>(from), y)];
      std::fill(row, row + (to - from + 1), brush);
    }
  }

  // The outline, every vertex included.
  for (int i = 0; i < count; ++i) {
    const Point p = points[i];
    // The modulo joins the last vertex to the first; a single point becomes a segment of one
    // pixel.
    const Point q = points[(i + 1) % count];
    const bool xMajor = std::abs(static_cast<long long>(q.x) - p.x) >=
                        std::abs(static_cast<long long>(q.y) - p.y);
    ForEachSegmentPixel(p, q, 0, (xMajor ? width_ : height_) - 1,
                        [&](int px, int py) {
                          if (Inside(px, py)) pixels_[Index(px, py)] = pen;
                        });
  }
}

}  // namespace lumovar
