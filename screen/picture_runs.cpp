/*
 * Packs a picture of at most 256 colours into bytes as runs of equal pixels, and unpacks it again.
 * Both directions share one layout: the magic, width and height, a colour table, then runs in row
 * order, each a table index followed by a length. Runs may cross row ends, since the pixels are
 * treated as one sequence. The top byte of a pixel is dropped, so it comes back as zero.
 */
#include "screen/picture_runs.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>

namespace lumovar {

namespace {
constexpr std::uint8_t kMagic[4] = {'L', 'V', 'R', '1'};
}  // namespace

std::vector<std::uint8_t> EncodeRuns(const std::vector<std::uint32_t>& pixels, int width, int height) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw std::invalid_argument("the picture's size does not match its pixels");
  // Colours numbered in order of their first pixel.
  std::map<std::uint32_t, int> index;
  std::vector<std::uint32_t> colours;
  for (const std::uint32_t p : pixels) {
    const std::uint32_t rgb = p & 0xFFFFFF;
    // The index is the table's size before the push, so it matches the colour's position there; a
    // repeated colour adds nothing.
    if (index.emplace(rgb, static_cast<int>(colours.size())).second) colours.push_back(rgb);
  }
  if (colours.size() > 256) throw std::invalid_argument("the picture has more than 256 colours");

  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  for (const int v : {width, height}) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // Stored less one so that 256 colours fit in a byte; the size check above ensures at least one.
  out.push_back(static_cast<std::uint8_t>(colours.size() - 1));
  for (const std::uint32_t c : colours) {
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
  }
  for (std::size_t at = 0; at < pixels.size();) {
    const std::uint32_t rgb = pixels[at] & 0xFFFFFF;
    std::size_t end = at + 1;
    while (end < pixels.size() && (pixels[end] & 0xFFFFFF) == rgb) ++end;
    out.push_back(static_cast<std::uint8_t>(index[rgb]));
    // The run's length less one, seven bits at a time, lowest first, with the high bit meaning
    // more follows: 300 pixels give 299, written as 0xAB, 0x02.
    for (std::size_t more = end - at - 1;; more >>= 7) {
      if (more < 0x80) {
        out.push_back(static_cast<std::uint8_t>(more));
        break;
      }
      out.push_back(static_cast<std::uint8_t>(0x80 | (more & 0x7F)));
    }
    at = end;
  }
  return out;
}

std::vector<std::uint32_t> DecodeRuns(const std::vector<std::uint8_t>& bytes, int& width, int& height) {
  const auto bad = [](const char* why) { return std::invalid_argument(std::string("not a picture of runs: ") + why); };
  if (bytes.size() < 9 || !std::equal(kMagic, kMagic + 4, bytes.begin())) throw bad("no header");
  // Set before the later checks, so the caller's values may have changed even when this throws.
  width = bytes[4] | bytes[5] << 8;
  height = bytes[6] | bytes[7] << 8;
  const int count = bytes[8] + 1;
  std::size_t at = 9 + 3 * static_cast<std::size_t>(count);
  if (bytes.size() < at) throw bad("its colours are cut short");
  std::vector<std::uint32_t> colours;
  for (int i = 0; i < count; ++i) {
    const std::size_t c = 9 + 3 * static_cast<std::size_t>(i);
    colours.push_back(static_cast<std::uint32_t>(bytes[c]) << 16 | bytes[c + 1] << 8 | bytes[c + 2]);
  }
  const std::size_t total = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(total);
  while (pixels.size() < total) {
    if (at >= bytes.size()) throw bad("its pixels are cut short");
    const int colour = bytes[at++];
    if (colour >= count) throw bad("a run names a colour it does not have");
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
      // Five bytes at most, enough for the longest run two 16-bit sides allow.
      if (at >= bytes.size() || shift > 28) throw bad("a run's length is cut short");
      const std::uint8_t b = bytes[at++];
      length |= static_cast<std::size_t>(b & 0x7F) << shift;
      if (b < 0x80) break;
    }
    // The stored length is one short of the run: with 5 pixels left, 4 fits and 5 is refused.
    if (length >= total - pixels.size()) throw bad("a run goes past the last pixel");
    pixels.insert(pixels.end(), length + 1, colours[static_cast<std::size_t>(colour)]);
  }
  if (at != bytes.size()) throw bad("bytes follow its last pixel");
  return pixels;
}

}  // namespace lumovar
