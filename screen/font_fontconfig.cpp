// The cell font's lookup through fontconfig.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <stdexcept>

#include "screen/font.h"
#include "screen/font_file.h"

namespace lumovar {

namespace {

const char kInstallHint[] =
    "no Japanese gothic font found (looked for the family IPAGothic and "
    "monospace:lang=ja); install the Debian package fonts-ipafont-gothic";

// A face can list several family names, so each is compared, ignoring case, until index n has no
// further value.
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
  // A face that states no spacing is refused along with the proportional ones.
  if (FcPatternGetInteger(match, FC_SPACING, 0, &spacing) != FcResultMatch ||
      (spacing != FC_MONO && spacing != FC_DUAL))
    return false;
  FcLangSet* langs = nullptr;
  // Only an outright different language fails; a match that differs just in territory still
  // passes.
  if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) != FcResultMatch ||
      FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangDifferentLang)
    return false;
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
  // One half-width letter and one full-width letter (U+FF27) are probed, one for each cell width.
  return FcCharSetHasChar(chars, 'A') && FcCharSetHasChar(chars, 0xFF27);
}

// Empty when the match names no family; Load then leaves the family as LoadFile set it.
std::string FirstFamily(FcPattern* match) {
  FcChar8* name = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
    return reinterpret_cast<const char*>(name);
  return {};
}

}  // namespace

std::FILE* OpenFontFile(const std::string& utf8Path) { return std::fopen(utf8Path.c_str(), "rb"); }

std::unique_ptr<CellFont> CellFont::Load() {
  return Load({"IPAGothic", "monospace:lang=ja"});
}

std::unique_ptr<CellFont> CellFont::Load(const std::vector<std::string>& patterns) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) throw std::runtime_error(kInstallHint);
  for (const std::string& text : patterns) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str()));
    if (pattern == nullptr) continue;
    // FcFontMatch needs both substitutions done first: the configured rules, then defaults for
    // what is still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) continue;
    // fontconfig always answers with some face; only the asked-for family,
    // or a fixed-pitch Japanese face, will do.
    const bool bareFamily = text.find(':') == std::string::npos;
    // "IPAGothic" has no colon, so the answer must carry that name; "monospace:lang=ja" has one,
    // so the face is judged by its properties, since its real family need not be called monospace.
    const bool suitable = bareFamily ? ContainsFamily(match, text) : IsSuitableJapaneseFace(match);
    FcChar8* file = nullptr;
    int index = 0;
    if (suitable && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // Without an index in the match, face 0 of the file is taken.
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      // The string belongs to match, so path and family are copied before match is destroyed.
      const std::string path = reinterpret_cast<const char*>(file);
      const std::string family = FirstFamily(match);
      // Released before loading, so the catch below has to skip the destroy at the end of the
      // loop.
      FcPatternDestroy(match);
      try {
        auto font = LoadFile(path, index);
        if (!family.empty()) font->SetFamily(family);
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

}  // namespace lumovar
