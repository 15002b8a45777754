#include "screen/picture_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>


namespace lumovar {
namespace {

TEST(PictureRunsTest, AllTwoHundredFiftySixColoursComeBack) {
  // Short runs of every colour the format can name, in a scrambled order.
  std::vector<std::uint32_t> pixels(64 * 48);
  std::uint32_t state = 12345;
  for (auto& p : pixels) {
    state = state * 1103515245u + 12345u;
    p = ((state >> 16) & 0xFF) * 0x010101u ^ 0x00A00000u;
  }
  for (std::uint32_t i = 0; i < 256; ++i) pixels[i] = i * 0x010101u ^ 0x00A00000u;
  int width = 0, height = 0;
  EXPECT_EQ(DecodeRuns(EncodeRuns(pixels, 64, 48), width, height), pixels);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
}

TEST(PictureRunsTest, LongRunsAndTheHighByteAreKept) {
  // A run longer than 127 and than 16383 needs two and three bytes of
  // length; the unused top byte of a pixel is not part of its colour.
  std::vector<std::uint32_t> pixels(300 * 100, 0x00123456);
  for (int i = 0; i < 200; ++i) pixels[static_cast<std::size_t>(i)] = 0xFF000000 | 0xABCDEF;
  pixels.back() = 0x000001;
  int width = 0, height = 0;
  const auto back = DecodeRuns(EncodeRuns(pixels, 300, 100), width, height);
  for (auto& p : pixels) p &= 0xFFFFFF;
  EXPECT_EQ(back, pixels);
}

TEST(PictureRunsTest, RefusesWhatItCannotHold) {
  std::vector<std::uint32_t> many(257);
  for (std::uint32_t i = 0; i < many.size(); ++i) many[i] = i;
  EXPECT_THROW(EncodeRuns(many, 257, 1), std::invalid_argument);
  EXPECT_THROW(EncodeRuns(std::vector<std::uint32_t>(5), 2, 2), std::invalid_argument);
}

TEST(PictureRunsTest, RefusesBrokenBytes) {
  const std::vector<std::uint8_t> good = EncodeRuns({1, 1, 2, 2}, 2, 2);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases = {{"no magic", {}}, {"cut short", good}, {"a trailing byte", good},
                             {"a run too long", good}, {"an unknown colour", good}};
  cases[0].bytes = {'X', 'V', 'R', '1', 2, 0, 2, 0, 0, 0, 0, 0};
  cases[1].bytes.pop_back();
  cases[2].bytes.push_back(0);
  cases[3].bytes[cases[3].bytes.size() - 1] = 2;  // the last run, 3 pixels where 2 are left
  cases[4].bytes[cases[4].bytes.size() - 2] = 7;
  int width = 0, height = 0;
  EXPECT_NO_THROW(DecodeRuns(good, width, height));
  for (const Case& c : cases) EXPECT_THROW(DecodeRuns(c.bytes, width, height), std::invalid_argument) << c.what;
}

}  // namespace
}  // namespace lumovar
