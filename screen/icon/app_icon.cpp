#include "screen/app_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace lumovar {
namespace {

struct Vec {
  double x, y;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

struct Segment {
  Vec a, b;
};

double DistanceToSegment(Vec p, const Segment& s) {
  const Vec d = s.b - s.a;
  const double t = std::clamp(Dot(p - s.a, d) / Dot(d, d), 0.0, 1.0);
  const Vec q{s.a.x + t * d.x - p.x, s.a.y + t * d.y - p.y};
  return std::sqrt(Dot(q, q));
}

bool InsideTriangle(Vec p, const std::array<Vec, 3>& t) {
  const double c0 = Cross(t[1] - t[0], p - t[0]);
  const double c1 = Cross(t[2] - t[1], p - t[1]);
  const double c2 = Cross(t[0] - t[2], p - t[2]);
  return (c0 >= 0 && c1 >= 0 && c2 >= 0) || (c0 <= 0 && c1 <= 0 && c2 <= 0);
}

// The players' colours on the board.
constexpr int kBlue[3] = {90, 90, 246};
constexpr int kRed[3] = {246, 90, 90};

// The star in pixel coordinates (y down): six tips on a circle of radius
// `tip` around the centre, tip 0 pointing up and the others following every
// 60 degrees; the six concave corners on a circle of radius tip / sqrt(3).
// Tips 0, 2, 4 form the blue triangle, 1, 3, 5 the red one; each of the six
// triangles of the central hexagon takes the other colour than the tip beside
// it, so neighbours always differ.
class Star {
 public:
  explicit Star(int size) {
    const double pi = std::acos(-1.0);
    const double c = size / 2.0;
    const double tip = size / 2.0;
    half_edge_ = tip / 2.0;  // distance from the centre to a hexagon edge
    centre_ = {c, c};
    std::array<Vec, 6> tips, corners;
    for (int k = 0; k < 6; ++k) {
      const double a = pi / 2 + k * pi / 3;
      direction_[k] = {std::cos(a), -std::sin(a)};
      tips[k] = {c + tip * direction_[k].x, c + tip * direction_[k].y};
      const double b = a + pi / 6;
      const double r = tip / std::sqrt(3.0);
      corners[k] = {c + r * std::cos(b), c - r * std::sin(b)};
    }
    // Corner k lies between tip k and tip k+1.
    for (int k = 0; k < 6; ++k) {
      outer_[2 * k] = {tips[k], corners[k]};
      outer_[2 * k + 1] = {corners[k], tips[(k + 1) % 6]};
      inner_[2 * k] = {corners[k], corners[(k + 1) % 6]};
      inner_[2 * k + 1] = {centre_, corners[k]};
    }
    up_ = {tips[0], tips[2], tips[4]};
    down_ = {tips[1], tips[3], tips[5]};
    // Outlines thick enough to read at 16 pixels and in proportion above;
    // the lines between triangles only where there is room for them.
    outline_ = std::max(0.6, size / 24.0);
    seam_ = size < 32 ? 0.0 : std::max(1.0, size / 40.0) / 2;
  }

  // Colour at p as 0xRRGGBB with the top byte 1, or 0 outside the star.
  std::uint32_t Sample(Vec p) const {
    if (!InsideTriangle(p, up_) && !InsideTriangle(p, down_)) return 0;
    double outer = 1e9, inner = 1e9;
    for (const Segment& s : outer_) outer = std::min(outer, DistanceToSegment(p, s));
    for (const Segment& s : inner_) inner = std::min(inner, DistanceToSegment(p, s));
    if (outer < outline_ || inner < seam_) return 0x01000000;  // black
    const Vec q = p - centre_;
    int sector = 0;
    double along = -1e9;
    for (int k = 0; k < 6; ++k) {
      const double d = Dot(q, direction_[k]);
      if (d > along) along = d, sector = k;
    }
    const bool blue = (sector % 2 == 0) != (along < half_edge_);
    const int* rgb = blue ? kBlue : kRed;
    return 0x01000000u | static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
  }

 private:
  Vec centre_{};
  double half_edge_ = 0, outline_ = 0, seam_ = 0;
  std::array<Vec, 6> direction_{};
  std::array<Segment, 12> outer_{}, inner_{};
  std::array<Vec, 3> up_{}, down_{};
};

}  // namespace

std::vector<std::uint32_t> DrawAppIcon(int size) {
  if (size < kMinAppIconSize || size > kMaxAppIconSize)
    throw std::invalid_argument("icon size " + std::to_string(size) + " is outside 1.." +
                                std::to_string(kMaxAppIconSize));
  const Star star(size);
  // 4 x 4 samples per pixel smooth the slanted edges.
  constexpr int kSamples = 4;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int covered = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Vec p{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples};
          const std::uint32_t s = star.Sample(p);
          if (s == 0) continue;
          ++covered;
          r += (s >> 16) & 0xFF;
          g += (s >> 8) & 0xFF;
          b += s & 0xFF;
        }
      }
      if (covered == 0) continue;
      const auto average = [covered](int sum) {
        return static_cast<std::uint32_t>((sum + covered / 2) / covered);
      };
      const std::uint32_t alpha = (covered * 255 + kSamples * kSamples / 2) / (kSamples * kSamples);
      pixels[static_cast<std::size_t>(y) * size + x] =
          alpha << 24 | average(r) << 16 | average(g) << 8 | average(b);
    }
  }
  return pixels;
}

std::vector<std::uint32_t> DrawMaskableAppIcon(int size) {
  if (size < kMinAppIconSize || size > kMaxAppIconSize)
    throw std::invalid_argument("maskable icon size " + std::to_string(size) + " out of range");
  const int inner = std::max(1, size * 3 / 4);
  const int offset = (size - inner) / 2;
  const std::vector<std::uint32_t> star = DrawAppIcon(inner);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size) * size, kMaskableIconGround);
  for (int y = 0; y < inner; ++y)
    for (int x = 0; x < inner; ++x) {
      const std::uint32_t p = star[static_cast<std::size_t>(y) * inner + x];
      const std::uint32_t a = p >> 24;
      std::uint32_t blended = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t fg = (p >> shift) & 0xFF, bg = (kMaskableIconGround >> shift) & 0xFF;
        blended |= ((fg * a + bg * (255 - a) + 127) / 255) << shift;
      }
      out[static_cast<std::size_t>(y + offset) * size + x + offset] = blended;
    }
  return out;
}

}  // namespace lumovar
