// The retained image the whole screen is painted into, with the few drawing
// primitives the screen needs. Every primitive clips to the image: pixels
// outside it are never written. Line and polygon coordinates may lie outside
// the image but are meant to stay within about a million pixels of it (the
// exact arithmetic is 64-bit).
#pragma once

#include <cstdint>
#include <vector>

namespace lumovar {

using Color = std::uint32_t;  // 0x00RRGGBB

constexpr Color Rgb(int r, int g, int b) {
  return (static_cast<Color>(r & 0xFF) << 16) |
         (static_cast<Color>(g & 0xFF) << 8) | static_cast<Color>(b & 0xFF);
}

struct Point {
  int x, y;
};

class Canvas {
 public:
  static constexpr int kWidth = 762, kHeight = 512;

  // Blank: every pixel white.
  explicit Canvas(int width = kWidth, int height = kHeight);

  int width() const { return width_; }
  int height() const { return height_; }
  const Color* pixels() const { return pixels_.data(); }

  // 0 outside the image.
  Color Pixel(int x, int y) const {
    return Inside(x, y) ? pixels_[Index(x, y)] : 0;
  }

  void SetPixel(int x, int y, Color c) {
    dirty_ = true;
    if (Inside(x, y)) pixels_[Index(x, y)] = c;
  }

  // Paints columns left..right-1 of rows top..bottom-1.
  void FillRect(int left, int top, int right, int bottom, Color brush);

  // A closed polygon: the inside filled with brush, then every edge (the
  // closing one included) drawn with pen as a 1-pixel line through both of
  // its ends. An edge lights the same pixels whichever way it is walked, so
  // two polygons sharing an edge share its pixels too.
  void Polygon(const Point* points, int count, Color pen, Color brush);

  // Sets the current point.
  void MoveTo(int x, int y) { current_ = Point{x, y}; }

  // A 1-pixel line from the current point to (x, y), which is not painted and
  // becomes the current point.
  void LineTo(int x, int y, Color pen);

  bool dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }

 private:
  bool Inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_;
  int height_;
  std::vector<Color> pixels_;
  Point current_{0, 0};
  bool dirty_ = false;
};

// Calls plot(x, y) for every pixel of the segment a-b, both ends included.
// The pixels depend only on the two ends, not on their order: the segment is
// walked along its major axis from the lower end, and the minor coordinate is
// the exact one rounded to nearest, halves upwards. Only pixels with the major
// coordinate inside [majorLow, majorHigh] are visited (for clipping).
template <typename Plot>
void ForEachSegmentPixel(Point a, Point b, int majorLow, int majorHigh,
                         Plot&& plot);

namespace canvas_detail {
// Floor of n / d for d > 0.
constexpr std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}
}  // namespace canvas_detail

template <typename Plot>
void ForEachSegmentPixel(Point a, Point b, int majorLow, int majorHigh,
                         Plot&& plot) {
  std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
  std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  if (xMajor ? dx < 0 : dy < 0) {
    const Point t = a;
    a = b;
    b = t;
    dx = -dx;
    dy = -dy;
  }
  if (dx == 0 && dy == 0) {
    const int major = xMajor ? a.x : a.y;
    if (major >= majorLow && major <= majorHigh) plot(a.x, a.y);
    return;
  }
  const int from = xMajor ? a.x : a.y;
  const int to = xMajor ? b.x : b.y;
  const std::int64_t lo = from > majorLow ? from : majorLow;
  const std::int64_t hi = to < majorHigh ? to : majorHigh;
  const std::int64_t along = xMajor ? dx : dy;   // > 0
  const std::int64_t across = xMajor ? dy : dx;
  const int base = xMajor ? a.y : a.x;
  for (std::int64_t m = lo; m <= hi; ++m) {
    const std::int64_t t = m - from;
    const int minor =
        base + static_cast<int>(canvas_detail::FloorDiv(2 * t * across + along, 2 * along));
    if (xMajor)
      plot(static_cast<int>(m), minor);
    else
      plot(minor, static_cast<int>(m));
  }
}

}  // namespace lumovar
