/*
 * Builds a Windows icon file in memory and writes byte buffers to disk. The encoder checks every
 * image, then writes the directory, then the image data in the same order. Directory offsets are
 * computed before the data exists, so the size formula and the bytes written per image must stay
 * in step.
 */
#include "screen/icon/ico.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace lumovar {
namespace {

// Low byte first, whatever the host's byte order; bits above the low 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first, so a pixel 0xAARRGGBB comes out as the bytes B, G, R, A.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Rows of the AND mask are padded to whole 32-bit words.
std::uint32_t MaskStride(int size) { return ((static_cast<std::uint32_t>(size) + 31) / 32) * 4; }

// Header, colour rows and mask rows: for size 16 that is 40 + 1024 + 4 * 16 = 1128 bytes.
std::uint32_t EntryBytes(int size) {
  const auto n = static_cast<std::uint32_t>(size);
  return 40 + n * n * 4 + MaskStride(size) * n;
}

}  // namespace

std::vector<std::uint8_t> EncodeIco(const std::vector<IcoImage>& images) {
  if (images.empty() || images.size() > 0xFFFF)
    throw std::invalid_argument("an icon file holds 1 to 65535 images");
  // Checked before any output, because the loops below index pixels by size alone.
  for (const IcoImage& image : images) {
    if (image.size < 1 || image.size > 256)
      throw std::invalid_argument("icon image size must be 1..256");
    if (image.pixels.size() != static_cast<std::size_t>(image.size) * image.size)
      throw std::invalid_argument("icon image pixel count does not match its size");
  }

  std::vector<std::uint8_t> out;
  // ICONDIR
  Put16(out, 0);  // reserved
  Put16(out, 1);  // type: icon
  Put16(out, static_cast<std::uint32_t>(images.size()));
  // ICONDIRENTRY per image
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  // With sizes 16 and 32 the first image starts at 6 + 2 * 16 = 38 and the second at 38 + 1128 =
  // 1166.
  for (const IcoImage& image : images) {
    const std::uint8_t edge = image.size == 256 ? 0 : static_cast<std::uint8_t>(image.size);
    out.push_back(edge);  // width (0 means 256)
    out.push_back(edge);  // height
    out.push_back(0);     // no palette
    out.push_back(0);     // reserved
    Put16(out, 1);        // planes
    Put16(out, 32);       // bits per pixel
    Put32(out, EntryBytes(image.size));
    Put32(out, offset);
    offset += EntryBytes(image.size);
  }
  for (const IcoImage& image : images) {
    const auto n = static_cast<std::uint32_t>(image.size);
    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    Put32(out, 40);
    Put32(out, n);
    Put32(out, 2 * n);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, 0);   // BI_RGB
    Put32(out, n * n * 4 + MaskStride(image.size) * n);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // Colour rows bottom-up, each pixel B, G, R, A.
    for (int y = image.size - 1; y >= 0; --y)
      for (int x = 0; x < image.size; ++x)
        Put32(out, image.pixels[static_cast<std::size_t>(y) * n + x]);
    // AND mask rows bottom-up, most significant bit first; 1 = transparent.
    for (int y = image.size - 1; y >= 0; --y) {
      // Starts zeroed, so padding bits stay 0; a transparent pixel at x = 9 sets 0x40 in byte 1.
      std::vector<std::uint8_t> row(MaskStride(image.size), 0);
      for (int x = 0; x < image.size; ++x)
        if ((image.pixels[static_cast<std::size_t>(y) * n + x] >> 24) == 0)
          row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      out.insert(out.end(), row.begin(), row.end());
    }
  }
  return out;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Kept because fclose may overwrite errno after a failed write.
  const int saved = errno;
  // Buffered bytes may reach the disk only here, so a full disk can show up as a failed close.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    if (error) *error = path + ": " + std::strerror(written ? errno : saved);
    // Leaves no partial file behind; the message is built first, while errno still holds the
    // cause.
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace lumovar
