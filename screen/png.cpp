/*
 * Converts between packed 32-bit pixels and the byte rows of libpng's simplified API. WritePng
 * unpacks first and then hands over the whole buffer, while ReadPng has libpng decode to RGBA and
 * then packs. Both report errors through Fail, which tolerates a null error pointer.
 */
#include "screen/png.h"

#include <png.h>

#include <cstring>

namespace lumovar {

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              bool withAlpha, std::string* error) {
  // This comes before the size arithmetic because a negative width would turn into a huge size_t.
  if (pixels == nullptr || width <= 0 || height <= 0)
    return Fail(error, "no pixels to write to " + path);
  const int channels = withAlpha ? 4 : 3;
  // The cast makes the whole product size_t, so a large image does not overflow int.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * channels);
  std::uint8_t* out = bytes.data();
  const std::size_t count = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    *out++ = static_cast<std::uint8_t>(p >> 16);
    *out++ = static_cast<std::uint8_t>(p >> 8);
    *out++ = static_cast<std::uint8_t>(p);
    if (withAlpha) *out++ = static_cast<std::uint8_t>(p >> 24);
  }
  png_image image;
  // libpng expects a zeroed structure with its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), width * channels, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    return Fail(error, "cannot write " + path + ": " + why);
  }
  return true;
}

bool ReadPng(const std::string& path, std::vector<std::uint32_t>& pixels, int& width,
             int& height, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return Fail(error, "cannot read " + path + ": " + image.message);
  // PNG_IMAGE_SIZE depends on the format, so the format is set before the buffer is sized. It also
  // makes libpng expand other PNG kinds to four bytes per pixel.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    return Fail(error, "cannot read " + path + ": " + why);
  }
  // The outputs are touched only after a complete read, so a failure leaves the caller's values as
  // they were.
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* p = &bytes[i * 4];
    // Bytes 11 22 33 80 (hex) become 0x80112233.
    pixels[i] = (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
                (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
  }
  return true;
}

}  // namespace lumovar
