#include "screen/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace lumovar {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Larger cells draw nothing: no screen is that big, and the sizes must fit
// FreeType's and the glyph cache's ranges.
constexpr int kMaxCellSize = 1 << 16;

const char kInstallHint[] =
    "no Japanese gothic font found (looked for the family IPAGothic and "
    "monospace:lang=ja); install the Debian package fonts-ipafont-gothic";

// One rendered glyph: a coverage mask of 0/1 bytes, placed relative to the
// pen position on the baseline.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<std::uint8_t> bits;
};

bool ContainsFamily(FcPattern* match, const std::string& family) {
  FcChar8* name = nullptr;
  for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
      return true;
  }
  return false;
}

// Fixed pitch (mono or dual spacing), Japanese, and with the full-width
// letters the captions use.
bool IsSuitableJapaneseFace(FcPattern* match) {
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(match, FC_SPACING, 0, &spacing) != FcResultMatch ||
      (spacing != FC_MONO && spacing != FC_DUAL))
    return false;
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) != FcResultMatch ||
      FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangDifferentLang)
    return false;
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
  return FcCharSetHasChar(chars, 'A') && FcCharSetHasChar(chars, 0xFF27);
}

std::string FirstFamily(FcPattern* match) {
  FcChar8* name = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
    return reinterpret_cast<const char*>(name);
  return {};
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

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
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

std::unique_ptr<CellFont> CellFont::LoadFile(const std::string& path, int index) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0)
    throw std::runtime_error("cannot start FreeType");
  if (FT_New_Face(impl->library, path.c_str(), index, &impl->face) != 0)
    throw std::runtime_error("cannot open the font file " + path);
  if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0)
    throw std::runtime_error("the font file " + path + " holds no scalable face");
  impl->file = path;
  impl->family = impl->face->family_name ? impl->face->family_name : "";
  return std::unique_ptr<CellFont>(new CellFont(std::move(impl)));
}

std::unique_ptr<CellFont> CellFont::Load() {
  return Load({"IPAGothic", "monospace:lang=ja"});
}

std::unique_ptr<CellFont> CellFont::Load(const std::vector<std::string>& patterns) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) throw std::runtime_error(kInstallHint);
  for (const std::string& text : patterns) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str()));
    if (pattern == nullptr) continue;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) continue;
    // fontconfig always answers with some face; only the asked-for family,
    // or a fixed-pitch Japanese face, will do.
    const bool bareFamily = text.find(':') == std::string::npos;
    const bool suitable = bareFamily ? ContainsFamily(match, text) : IsSuitableJapaneseFace(match);
    FcChar8* file = nullptr;
    int index = 0;
    if (suitable && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      const std::string path = reinterpret_cast<const char*>(file);
      const std::string family = FirstFamily(match);
      FcPatternDestroy(match);
      try {
        auto font = LoadFile(path, index);
        if (!family.empty()) font->impl_->family = family;
        FcConfigDestroy(config);
        return font;
      } catch (const std::runtime_error&) {
        continue;  // an unreadable file: try the next pattern
      }
    }
    FcPatternDestroy(match);
  }
  FcConfigDestroy(config);
  throw std::runtime_error(kInstallHint);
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
