#include "screen/app_icon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace lumovar {
namespace {

std::uint32_t At(const std::vector<std::uint32_t>& icon, int size, int x, int y) {
  return icon[static_cast<std::size_t>(y) * size + x];
}
int Alpha(std::uint32_t p) { return p >> 24; }
int Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16, 24})
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > 1) return false;
  return true;
}

std::uint32_t SwapRedBlue(std::uint32_t p) {
  return (p & 0xFF00FF00u) | (p & 0xFF) << 16 | ((p >> 16) & 0xFF);
}

constexpr std::uint32_t kOpaqueBlue = 0xFF5A5AF6, kOpaqueRed = 0xFFF65A5A;

class AppIconSizes : public ::testing::TestWithParam<int> {};

TEST_P(AppIconSizes, StarOnTransparentGround) {
  const int n = GetParam();
  const auto icon = DrawAppIcon(n);
  ASSERT_EQ(icon.size(), static_cast<std::size_t>(n) * n);
  // The corners lie outside the star.
  for (int x : {0, n - 1})
    for (int y : {0, n - 1}) EXPECT_EQ(At(icon, n, x, y), 0u) << x << "," << y;
  int blue = 0, red = 0, dark = 0, clear = 0;
  for (std::uint32_t p : icon) {
    if (p == kOpaqueBlue) ++blue;
    if (p == kOpaqueRed) ++red;
    if (Alpha(p) > 128 && Channel(p, 16) < 100 && Channel(p, 8) < 100 && Channel(p, 0) < 100) ++dark;
    if (Alpha(p) == 0) ++clear;
  }
  // Both players' colours in equal measure, an outline, and the ground showing
  // around the star.
  EXPECT_GT(blue, n * n / 20);
  EXPECT_LE(std::abs(blue - red), n * n / 100 + 2);
  EXPECT_GT(dark, n);
  EXPECT_GT(clear, n * n / 4);
  // The tips reach the top and bottom rows.
  EXPECT_GT(Alpha(At(icon, n, n / 2, 0)) + Alpha(At(icon, n, n / 2 - 1, 0)), 0);
  EXPECT_GT(Alpha(At(icon, n, n / 2, n - 1)) + Alpha(At(icon, n, n / 2 - 1, n - 1)), 0);
}

TEST_P(AppIconSizes, MirrorAndFlipSymmetry) {
  const int n = GetParam();
  const auto icon = DrawAppIcon(n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const std::uint32_t p = At(icon, n, x, y);
      // Left and right halves mirror each other.
      ASSERT_TRUE(Near(p, At(icon, n, n - 1 - x, y))) << x << "," << y;
      // Upside down, the blue triangle becomes the red one.
      ASSERT_TRUE(Near(p, SwapRedBlue(At(icon, n, x, n - 1 - y)))) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(InstalledSizes, AppIconSizes,
                         ::testing::Values(16, 24, 32, 48, 64, 128, 256));

TEST(AppIcon, TipsAndCentreTriangles) {
  // At 256 pixels every part is wide enough to probe: the top tip is blue,
  // the bottom tip red, and the central triangle under the top tip red.
  const int n = 256;
  const auto icon = DrawAppIcon(n);
  EXPECT_EQ(At(icon, n, 128, 40), kOpaqueBlue);
  EXPECT_EQ(At(icon, n, 128, 215), kOpaqueRed);
  EXPECT_EQ(At(icon, n, 128, 85), kOpaqueRed);
  EXPECT_EQ(At(icon, n, 128, 170), kOpaqueBlue);
  // The outline runs along the star's edge and between the triangles.
  EXPECT_EQ(At(icon, n, 128, 2), 0xFF000000u);
  EXPECT_EQ(At(icon, n, 128, 64), 0xFF000000u);   // top tip meets the hexagon
  EXPECT_EQ(At(icon, n, 128, 128), 0xFF000000u);  // centre, where the spokes meet
}

// Every mask keeps the circle of 80 % of the edge around the centre: the
// whole star must lie inside it, and the ground must reach every edge.
TEST(MaskableIcon, StarInsideTheSafeCircleOnAnOpaqueGround) {
  for (int n : {192, 512}) {
    const auto icon = DrawMaskableAppIcon(n);
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(n) * n);
    int blue = 0, red = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const std::uint32_t p = At(icon, n, x, y);
        ASSERT_EQ(Alpha(p), 255) << x << "," << y;
        const double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
        if (p != kMaskableIconGround) {
          EXPECT_LE(dx * dx + dy * dy, 0.16 * n * n) << x << "," << y;
        }
        blue += p == kOpaqueBlue;
        red += p == kOpaqueRed;
      }
    // The star is there, at three quarters of the edge: the plain icon of
    // that size holds as much of each colour.
    const auto plain = DrawAppIcon(n * 3 / 4);
    int plainBlue = 0;
    for (std::uint32_t p : plain) plainBlue += p == kOpaqueBlue;
    EXPECT_EQ(blue, plainBlue) << n;
    EXPECT_LE(std::abs(blue - red), n * n / 100 + 2) << n;
  }
  EXPECT_THROW(DrawMaskableAppIcon(0), std::invalid_argument);
}

TEST(AppIcon, RejectsSizesOutOfRange) {
  for (int size : {0, -16, kMaxAppIconSize + 1})
    EXPECT_THROW(DrawAppIcon(size), std::invalid_argument) << size;
  EXPECT_EQ(DrawAppIcon(1).size(), 1u);
}

}  // namespace
}  // namespace lumovar
