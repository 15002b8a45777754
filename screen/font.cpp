#include "screen/font.h"

#include "screen/font_file.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace lumovar {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Larger cells draw nothing: no screen is that big, and the sizes must fit
// FreeType's and the glyph cache's ranges.
constexpr int kMaxCellSize = 1 << 16;

// One rendered glyph: a coverage mask of 0/1 bytes, placed relative to the
// pen position on the baseline.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<std::uint8_t> bits;
};

// Family names compare without regard to ASCII case, as font lookups do.
bool SameFamily(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

bool IsFullWidth(char32_t c) {
  return (c >= 0xFF01 && c <= 0xFF60) ||  // full-width forms
         (c >= 0xFFE0 && c <= 0xFFE6) ||  // full-width signs
         (c >= 0x1100 && c <= 0x115F) ||  // Hangul leading consonants
         (c >= 0x2E80 && c <= 0x303E) ||  // CJK radicals, symbols, punctuation
         (c >= 0x3041 && c <= 0x33FF) ||  // kana and CJK compatibility
         (c >= 0x3400 && c <= 0x4DBF) ||  // CJK extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // CJK unified ideographs
         (c >= 0xA960 && c <= 0xA97F) ||  // Hangul
         (c >= 0xAC00 && c <= 0xD7A3) ||  // Hangul syllables
         (c >= 0xF900 && c <= 0xFAFF) ||  // CJK compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||  // CJK compatibility forms
         (c >= 0x20000 && c <= 0x3FFFD);  // CJK supplementary planes
}

char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  if (pos >= text.size()) return kReplacement;
  const unsigned char lead = byte(pos);
  int extra;
  char32_t cp;
  char32_t minimum;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + extra >= text.size()) {
    ++pos;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(pos + k);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += extra + 1;
  return cp;
}

int CellCount(std::string_view utf8) {
  int cells = 0;
  for (std::size_t pos = 0; pos < utf8.size();)
    cells += IsFullWidth(NextCodePoint(utf8, pos)) ? 2 : 1;
  return cells;
}

struct CellFont::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string family;
  std::string file;
  int sizedW = -1, sizedH = -1;
  std::unordered_map<std::uint64_t, Glyph> cache;
  // The face reads its file through this stream (see OpenFontFile).
  FT_StreamRec stream{};

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    CloseStream(&stream);
  }

  // FreeType's stream protocol: a count of 0 is a seek answering 0 on success.
  static unsigned long ReadStream(FT_Stream s, unsigned long offset, unsigned char* buffer,
                                  unsigned long count) {
    auto* file = static_cast<std::FILE*>(s->descriptor.pointer);
    if (file == nullptr || offset > s->size ||
        std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
      return count == 0 ? 1 : 0;
    return count == 0 ? 0 : static_cast<unsigned long>(std::fread(buffer, 1, count, file));
  }

  static void CloseStream(FT_Stream s) {
    if (auto* file = static_cast<std::FILE*>(s->descriptor.pointer)) std::fclose(file);
    s->descriptor.pointer = nullptr;
  }

  // Renders one glyph scaled to an em 2w wide and h high: a half-width glyph
  // (half an em) then fills a cell w wide.
  Glyph Render(char32_t cp, int h, int w) {
    Glyph glyph;
    if (sizedW != w || sizedH != h) {
      if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(2 * w), static_cast<FT_UInt>(h)) != 0)
        return glyph;
      sizedW = w;
      sizedH = h;
    }
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_AUTOHINT) != 0) return glyph;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return glyph;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.bits.assign(static_cast<std::size_t>(glyph.width) * glyph.rows, 0);
    for (int row = 0; row < glyph.rows; ++row) {
      const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (int col = 0; col < glyph.width; ++col) {
        bool on;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
          on = (src[col >> 3] >> (7 - (col & 7))) & 1;
        else
          on = src[col] >= 128;
        glyph.bits[static_cast<std::size_t>(row) * glyph.width + col] = on;
      }
    }
    return glyph;
  }

  // Cell sizes are below kMaxCellSize, so they key the cache exactly.
  const Glyph& Get(char32_t cp, int h, int w) {
    const std::uint64_t key = (static_cast<std::uint64_t>(cp) << 40) |
                              (static_cast<std::uint64_t>(h) << 20) |
                              static_cast<std::uint64_t>(w);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, Render(cp, h, w)).first;
    return it->second;
  }
};

CellFont::CellFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CellFont::~CellFont() = default;

const std::string& CellFont::family() const { return impl_->family; }
const std::string& CellFont::file() const { return impl_->file; }
void CellFont::SetFamily(std::string family) { impl_->family = std::move(family); }

std::unique_ptr<CellFont> CellFont::LoadFile(const std::string& path, int index) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0)
    throw std::runtime_error("cannot start FreeType");
  std::FILE* file = OpenFontFile(path);
  if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
    if (file) std::fclose(file);
    throw std::runtime_error("cannot open the font file " + path);
  }
  const long size = std::ftell(file);
  impl->stream.descriptor.pointer = file;
  impl->stream.size = size > 0 ? static_cast<unsigned long>(size) : 0;
  impl->stream.read = &Impl::ReadStream;
  impl->stream.close = &Impl::CloseStream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &impl->stream;
  if (FT_Open_Face(impl->library, &args, index, &impl->face) != 0)
    throw std::runtime_error("cannot open the font file " + path);
  if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0)
    throw std::runtime_error("the font file " + path + " holds no scalable face");
  impl->file = path;
  impl->family = impl->face->family_name ? impl->face->family_name : "";
  return std::unique_ptr<CellFont>(new CellFont(std::move(impl)));
}

std::unique_ptr<CellFont> CellFont::LoadFamily(const std::string& path, const std::string& family) {
  // A collection holds several faces; the one asked for may be any of them.
  for (int index = 0, faces = 1; index < faces; ++index) {
    std::unique_ptr<CellFont> font = LoadFile(path, index);
    faces = static_cast<int>(font->impl_->face->num_faces);
    if (SameFamily(font->family(), family)) return font;
  }
  throw std::runtime_error("the font file " + path + " holds no face of the family " + family);
}

std::unique_ptr<CellFont> CellFont::LoadFirstOf(const std::vector<FontFile>& candidates,
                                                const std::string& whenNone) {
  for (const FontFile& candidate : candidates) {
    try {
      return LoadFamily(candidate.path, candidate.family);
    } catch (const std::runtime_error&) {
      // missing, unreadable or another family: try the next one
    }
  }
  throw std::runtime_error(whenNone);
}

void CellFont::DrawText(Canvas& canvas, int x, int y, Color color, int h, int w,
                        std::string_view utf8) {
  if (h <= 0 || w <= 0 || h >= kMaxCellSize || w >= kMaxCellSize) return;
  FT_Face face = impl_->face;
  // The baseline sits at the face's ascent within a cell of height h.
  const std::int64_t upem = face->units_per_EM;
  const int baseline =
      y + static_cast<int>(canvas_detail::FloorDiv(2 * static_cast<std::int64_t>(h) * face->ascender + upem, 2 * upem));
  int penX = x;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, pos);
    const bool full = IsFullWidth(cp);
    if (cp != ' ' && cp != 0x3000) {
      const Glyph& g = impl_->Get(cp, h, w);
      const int left = penX + g.left;
      const int top = baseline - g.top;
      for (int row = 0; row < g.rows; ++row) {
        const std::uint8_t* bits = &g.bits[static_cast<std::size_t>(row) * g.width];
        for (int col = 0; col < g.width; ++col)
          if (bits[col]) canvas.SetPixel(left + col, top + row, color);
      }
    }
    penX += full ? 2 * w : w;
  }
}

}  // namespace lumovar
