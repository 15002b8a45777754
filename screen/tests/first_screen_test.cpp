#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/palette.h"
#include "screen/png.h"
#include "screen/tests/first_screen.h"

namespace lumovar {
namespace {

TEST(FirstScreen, WritesPngOfTheWholeScreen) {
  Canvas canvas;
  auto font = CellFont::Load();
  Screen screen(canvas, *font);
  DrawFirstScreen(screen);

  const std::string path = std::string(LUMOVAR_SCREEN_ARTIFACT_DIR) + "/first_screen.png";
  std::string error;
  ASSERT_TRUE(WritePng(path, canvas.pixels(), canvas.width(), canvas.height(), false, &error))
      << error;

  std::vector<std::uint32_t> back;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPng(path, back, width, height, &error)) << error;
  ASSERT_EQ(width, Canvas::kWidth);
  ASSERT_EQ(height, Canvas::kHeight);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(back[static_cast<std::size_t>(y) * width + x], 0xFF000000u | canvas.Pixel(x, y))
          << x << "," << y;
}

}  // namespace
}  // namespace lumovar
