/*
 * Encodes icons in memory with EncodeIco and reads the header, directory and bitmap fields back at
 * computed byte offsets, so a misplaced field shows up as a wrong number. The first test walks
 * real DrawAppIcon images of seven sizes and the second traces four hand-picked pixels. The last
 * two cover rejected input and a failed write.
 */
#include "screen/icon/ico.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "screen/app_icon.h"

namespace lumovar {
namespace {

// Joins two bytes low byte first, so 20 00 (hex) reads as 32. The at() calls throw when the output
// is too short, which fails the test instead of reading past the end.
std::uint32_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8;
}
std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return Read16(b, at) | Read16(b, at + 2) << 16;
}

TEST(Ico, DirectoryAndEntriesDescribeEveryImage) {
  const std::vector<int> sizes{16, 24, 32, 48, 64, 128, 256};
  std::vector<IcoImage> images;
  for (int s : sizes) images.push_back({s, DrawAppIcon(s)});
  const auto bytes = EncodeIco(images);

  EXPECT_EQ(Read16(bytes, 0), 0u);
  EXPECT_EQ(Read16(bytes, 2), 1u);
  ASSERT_EQ(Read16(bytes, 4), sizes.size());
  // The image data follows the 6-byte header and one 16-byte entry per image, so with seven images
  // the first offset is 118.
  std::size_t expected_offset = 6 + 16 * sizes.size();
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::size_t e = 6 + 16 * i;
    const int n = sizes[i];
    // A size byte holds at most 255, so 256 is stored as 0.
    EXPECT_EQ(bytes[e], n == 256 ? 0 : n);
    EXPECT_EQ(bytes[e + 1], n == 256 ? 0 : n);
    EXPECT_EQ(Read16(bytes, e + 4), 1u);
    EXPECT_EQ(Read16(bytes, e + 6), 32u);
    const std::uint32_t length = Read32(bytes, e + 8);
    const std::uint32_t offset = Read32(bytes, e + 12);
    EXPECT_EQ(offset, expected_offset);
    // A mask row has one bit per pixel, padded to 4 bytes: n = 48 gives 79 / 32 = 2 words, or 8
    // bytes.
    const std::uint32_t mask_stride = ((n + 31) / 32) * 4;
    EXPECT_EQ(length, 40u + 4u * n * n + mask_stride * n);
    // The bitmap header: width, doubled height, 32 bits.
    EXPECT_EQ(Read32(bytes, offset), 40u);
    EXPECT_EQ(Read32(bytes, offset + 4), static_cast<std::uint32_t>(n));
    EXPECT_EQ(Read32(bytes, offset + 8), static_cast<std::uint32_t>(2 * n));
    EXPECT_EQ(Read16(bytes, offset + 14), 32u);
    expected_offset += length;
  }
  EXPECT_EQ(bytes.size(), expected_offset);
}

TEST(Ico, PixelsBottomUpAndMaskFromAlpha) {
  // 2 x 2: top-left opaque red, top-right clear, bottom row half-transparent.
  const IcoImage image{2, {0xFFFF0000, 0x00000000, 0x80123456, 0x01ABCDEF}};
  const auto bytes = EncodeIco({image});
  const std::size_t pixels = 6 + 16 + 40;
  // Bottom row first, each pixel stored as B, G, R, A.
  EXPECT_EQ(Read32(bytes, pixels + 0), 0x80123456u);
  EXPECT_EQ(Read32(bytes, pixels + 4), 0x01ABCDEFu);
  EXPECT_EQ(Read32(bytes, pixels + 8), 0xFFFF0000u);
  EXPECT_EQ(Read32(bytes, pixels + 12), 0x00000000u);
  EXPECT_EQ(bytes[pixels + 8], 0x00);  // blue byte of the red pixel
  EXPECT_EQ(bytes[pixels + 10], 0xFF);  // its red byte
  // Mask rows of 4 bytes, bottom-up: only the top-right pixel is transparent.
  const std::size_t mask = pixels + 16;
  EXPECT_EQ(bytes[mask], 0x00);
  // 0x40 is the second bit from the left, x = 1. The bottom row stays 0x00 although one pixel
  // there has alpha 1, so only alpha 0 sets a mask bit.
  EXPECT_EQ(bytes[mask + 4], 0x40);
  EXPECT_EQ(bytes.size(), mask + 8);
}

TEST(Ico, RejectsBadImages) {
  EXPECT_THROW(EncodeIco({}), std::invalid_argument);
  // The pixel count matches the size here, so only the size 257 can be the cause of the throw.
  EXPECT_THROW(EncodeIco({{257, std::vector<std::uint32_t>(257 * 257)}}), std::invalid_argument);
  EXPECT_THROW(EncodeIco({{0, {}}}), std::invalid_argument);
  EXPECT_THROW(EncodeIco({{4, std::vector<std::uint32_t>(15)}}), std::invalid_argument);
}

TEST(Ico, WriteBytesReportsFailure) {
  std::string error;
  EXPECT_FALSE(WriteBytes("no-such-folder/x/icon.ico", {1, 2, 3}, &error));
  EXPECT_NE(error.find("no-such-folder/x/icon.ico"), std::string::npos);
}

}  // namespace
}  // namespace lumovar
