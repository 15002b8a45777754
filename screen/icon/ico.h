// Windows icon files (.ico) holding several sizes of one picture, for the
// executable's MAINICON resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumovar {

struct IcoImage {
  int size = 0;                        // width = height, 1..256
  std::vector<std::uint32_t> pixels;   // size * size, 0xAARRGGBB, row-major from the top
};

// Encodes the images, in the given order, as 32-bit DIB entries with an AND
// mask (set where a pixel is fully transparent). Throws std::invalid_argument
// for a size outside 1..256 or a pixel count that does not match it.
std::vector<std::uint8_t> EncodeIco(const std::vector<IcoImage>& images);

// Writes bytes to path; false with *error set when that fails.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string* error = nullptr);

}  // namespace lumovar
