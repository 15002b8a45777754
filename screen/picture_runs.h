// A picture of few colours in a few bytes, for the web page to show before
// its program has arrived (platform/web/first-picture.js reads it):
//   "LVR1", width and height (16 bits each, little-endian), the number of
//   colours less one (one byte), each colour as R, G, B, then the pixels
//   row by row as runs: a colour's index (one byte) and the run's length
//   less one (LEB128).
#pragma once

#include <cstdint>
#include <vector>

namespace lumovar {

// pixels: width x height of 0x00RRGGBB, rows packed. Throws
// std::invalid_argument for more than 256 colours or an empty picture.
std::vector<std::uint8_t> EncodeRuns(const std::vector<std::uint32_t>& pixels, int width, int height);

// The pixels of EncodeRuns's bytes; throws std::invalid_argument for bytes
// that are not such a picture.
std::vector<std::uint32_t> DecodeRuns(const std::vector<std::uint8_t>& bytes, int& width, int& height);

}  // namespace lumovar
