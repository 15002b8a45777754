/*
 * Draws the opening screen once into an in-memory canvas, checks it by probing pixels and by
 * searching a log of the text drawn, then sends the pixels through a PNG file and back. The log is
 * attached before drawing, so strings and their positions can be checked without reading glyphs. A
 * second test covers failing PNG calls and a round trip with alpha.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/palette.h"
#include "screen/png.h"
#include "screen/tests/first_screen.h"
#include "screen/tests/probe.h"

namespace lumovar {
namespace {

TEST(FirstScreen, WritesPngOfTheWholeScreen) {
  Canvas canvas;
  Screen screen(canvas, TestFont());
  std::vector<TextRecord> log;
  screen.SetTextLog(&log);
  DrawFirstScreen(screen);

  // Every on-board cell in its starting colour, seen at its centroid.
  for (Cell c = 0; c < kSlots; ++c) {
    if (!IsOnBoard(c)) continue;
    // Slots lie 26 pixels apart across and 39 down, 19 to a row. An odd index points up, so its
    // centroid is 26 below its top; an even one points down and has it 13 below. Cell 9 is probed
    // at x = 26 * 9 + 22 = 256, y = 22 + 26 = 48.
    const int x = 26 * (c % 19) + 22, y = 39 * (c / 19) + 22;
    EXPECT_EQ(canvas.Pixel(x, (c & 1) ? y + 26 : y + 13), OwnerColor(kStartPosition[c])) << c;
  }
  // The star's field-green margin above the top cell, the panel half.
  EXPECT_TRUE(AllOf(canvas, LayoutRect{256, 5, 257, 22}, kFieldGreen));
  EXPECT_EQ(canvas.Pixel(256, 4), kBlack);
  EXPECT_TRUE(AllOf(canvas, LayoutRect{592, 40, 608, 88}, kCyan));
  EXPECT_TRUE(AllOf(canvas, LayoutRect{592, 104, 608, 152}, kRed));
  EXPECT_TRUE(AllOf(canvas, LayoutRect{592, 192, 608, 240}, kCellGreen));
  EXPECT_EQ(canvas.Pixel(553, 317), kCyan);     // player 1: human
  EXPECT_EQ(canvas.Pixel(578, 345), kMagenta);  // player 2: level 0
  EXPECT_EQ(canvas.Pixel(760, 10), kBackgroundGreen);
  // A record matches on position and text alone; colour and cell size are not compared here.
  auto shown = [&](int x, int y, const std::string& text) {
    for (const TextRecord& r : log)
      if (r.x == x && r.y == y && r.text == text) return true;
    return false;
  };
  EXPECT_TRUE(shown(632, 192, "102"));
  EXPECT_TRUE(shown(632, 40, "  3"));
  EXPECT_TRUE(shown(632, 104, "  3"));
  EXPECT_TRUE(shown(552, 38, "MAN"));
  EXPECT_TRUE(shown(552, 102, "COM"));
  EXPECT_TRUE(shown(552, 126, "LV0"));
  EXPECT_TRUE(shown(580, 168, "REST"));
  EXPECT_TRUE(shown(540, 272, "SELECT PLAYER !!"));
  EXPECT_TRUE(shown(544, 400, "ＧＡＭＥ"));
  EXPECT_TRUE(shown(544, 440, "Ｅ Ｎ Ｄ"));

  const std::string path = std::string(LUMOVAR_SCREEN_ARTIFACT_DIR) + "/first_screen.png";
  std::string error;
  ASSERT_TRUE(WritePng(path, canvas.pixels(), canvas.width(), canvas.height(), false, &error))
      << error;

  std::vector<std::uint32_t> back;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPng(path, back, width, height, &error)) << error;
  ASSERT_EQ(width, Canvas::kWidth);
  ASSERT_EQ(height, Canvas::kHeight);
  // The file was written without alpha, so every pixel must read back fully opaque.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(back[static_cast<std::size_t>(y) * width + x], 0xFF000000u | canvas.Pixel(x, y))
          << x << "," << y;
}

TEST(Png, ReportsWhatWentWrong) {
  // The third pixel has zero alpha but a non-zero colour byte, so premultiplying the colours would
  // lose it and fail the round trip below.
  const std::uint32_t pixels[4] = {0xFF0000FFu, 0x8000FF00u, 0x00FF0000u, 0xFFFFFFFFu};
  std::string error;
  EXPECT_FALSE(WritePng("no-such-directory/x.png", pixels, 2, 2, false, &error));
  EXPECT_NE(error.find("no-such-directory/x.png"), std::string::npos) << error;
  EXPECT_FALSE(WritePng("unused.png", pixels, 0, 2, false, &error));
  std::vector<std::uint32_t> back;
  int width = 0, height = 0;
  EXPECT_FALSE(ReadPng("no-such-file.png", back, width, height, &error));

  // With alpha, every channel comes back.
  const std::string path = std::string(LUMOVAR_SCREEN_ARTIFACT_DIR) + "/alpha_test.png";
  ASSERT_TRUE(WritePng(path, pixels, 2, 2, true, &error)) << error;
  ASSERT_TRUE(ReadPng(path, back, width, height, &error)) << error;
  ASSERT_EQ(back.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], pixels[i]) << i;
}

}  // namespace
}  // namespace lumovar
