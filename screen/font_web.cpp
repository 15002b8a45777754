// The cell font in a web page: the face travels with the page, and the
// page's worker puts it into the program's file system before it starts.
#include <cstdio>
#include <string>

#include "screen/font.h"
#include "screen/font_file.h"

namespace lumovar {

namespace {
constexpr char kPageFont[] = "/lumovar/cell-font.ttf";
}  // namespace

std::FILE* OpenFontFile(const std::string& utf8Path) { return std::fopen(utf8Path.c_str(), "rb"); }

std::unique_ptr<CellFont> CellFont::Load() { return LoadFile(kPageFont); }

}  // namespace lumovar
