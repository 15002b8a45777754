// Writes images as PNG files, for screenshots and icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumovar {

// pixels: width * height, row-major, 0xAARRGGBB when withAlpha, else
// 0x00RRGGBB with the top byte ignored. On failure returns false and, when
// error is given, says why.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              bool withAlpha, std::string* error = nullptr);

// Reads a PNG back as 0xAARRGGBB pixels; false (with the reason) on failure.
bool ReadPng(const std::string& path, std::vector<std::uint32_t>& pixels, int& width,
             int& height, std::string* error = nullptr);

}  // namespace lumovar
