// The web page's cut-down cell font against the game's face: each character
// it keeps must have a glyph of its own there and, at every cell size the
// screen draws with, light exactly the pixels the game's face lights; so must
// the screen's own texts, drawn by the screen's routines.
//   font_subset_check FONT CHARS
// FONT is the cut-down font, CHARS the list of `scripts/web-font.sh --chars`
// (lines "U+XXXX<tab>character<tab>name"). Exits 1 at any difference.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "screen/canvas.h"
#include "screen/font.h"
#include "screen/screen.h"

namespace {

using lumovar::Canvas;
using lumovar::CellFont;
using lumovar::Screen;

constexpr lumovar::Color kInk = lumovar::Rgb(0, 0, 0);
// Enough to tell where the differences are without burying them.
constexpr int kMaxReported = 20;

struct Char {
  char32_t code = 0;
  std::string utf8;
  std::string label;  // "U+FF1F ？ FULLWIDTH QUESTION MARK"
};

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::vector<Char> ReadChars(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Char> chars;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    if (line.compare(0, 2, "U+") != 0 || tab == std::string::npos)
      throw std::runtime_error("not a character line in " + path + ": " + line);
    Char c;
    c.code = static_cast<char32_t>(std::stoul(line.substr(2, tab - 2), nullptr, 16));
    c.utf8 = Utf8(c.code);
    c.label = line.substr(0, tab) + " " + line.substr(line.find('\t', tab + 1) + 1);
    if (c.code > 0x20) c.label.insert(tab, " " + c.utf8);
    chars.push_back(std::move(c));
  }
  return chars;
}

// The face's own character map, without the cell font's fallbacks.
class FaceMap {
 public:
  explicit FaceMap(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, path.c_str(), 0, &face_) != 0)
      throw std::runtime_error("FreeType cannot open " + path);
  }
  ~FaceMap() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FaceMap(const FaceMap&) = delete;
  FaceMap& operator=(const FaceMap&) = delete;
  bool Has(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

struct Difference {
  int x, y;
  lumovar::Color game, subset;
};

bool FirstDifference(const Canvas& a, const Canvas& b, Difference& d) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        d = {x, y, a.Pixel(x, y), b.Pixel(x, y)};
        return true;
      }
  return false;
}

int LitPixels(const Canvas& c) {
  int lit = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) lit += c.Pixel(x, y) == kInk;
  return lit;
}

class Report {
 public:
  void Fail(const std::string& what) {
    if (++failures_ <= kMaxReported) std::printf("FAIL %s\n", what.c_str());
  }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

std::string Hex(lumovar::Color c) {
  char s[16];
  std::snprintf(s, sizeof s, "%06X", static_cast<unsigned>(c));
  return s;
}

std::string Describe(const Difference& d) {
  std::ostringstream s;
  s << "pixel (" << d.x << ", " << d.y << ") is " << Hex(d.game) << " with the game's face, "
    << Hex(d.subset) << " with the subset";
  return s.str();
}

// Every routine of the screen that draws text, in an order that leaves each
// one's text to be compared before a later one paints over it.
std::vector<std::pair<std::string, std::function<void(Screen&)>>> ScreenSteps(
    const std::vector<Char>& chars) {
  std::vector<std::pair<std::string, std::function<void(Screen&)>>> steps;
  steps.emplace_back("backdrop", [](Screen& s) { s.DrawBackdrop(); });
  steps.emplace_back("rest label", [](Screen& s) { s.DrawRestLabel(); });
  for (int value : {0, 3, 57, 102, 999})
    steps.emplace_back("counters " + std::to_string(value), [value](Screen& s) {
      for (int i = 0; i < 3; ++i) s.DrawCounter(i, value);
    });
  for (int kind = 0; kind <= 6; ++kind)
    steps.emplace_back("player kinds " + std::to_string(kind), [kind](Screen& s) {
      s.DrawPlayerKind(1, kind);
      s.DrawPlayerKind(2, kind);
    });
  for (int row = 0; row < static_cast<int>(lumovar::kCaptionTable.size()); ++row)
    steps.emplace_back("captions " + std::to_string(row), [row](Screen& s) { s.DrawButtonLabels(row); });
  steps.emplace_back("player select", [](Screen& s) { s.DrawPlayerSelect(1, 6); });
  // A few of the game's messages (game/kov_main.cpp), whole: a character the
  // set misses draws .notdef's box in them.
  steps.emplace_back("game messages", [](Screen& s) {
    s.ClearMessages();
    s.ShowMessageLine("Ｅ Ｎ Ｄ？", 0, 0);
    s.ShowMessageLine("Don't put !", 1, 1);
    s.ShowMessageLine("THINKING...", 2, 1);
  });
  steps.emplace_back("turn messages", [](Screen& s) {
    s.ClearMessages();
    s.ShowTurnMessage(1, 0);
    s.ShowTurnMessage(2, 1);
  });
  // The kept characters side by side in message lines, as the game's
  // messages set them: 16 cells to a line.
  std::vector<std::string> lines(1);
  int cells = 0;
  for (const Char& c : chars) {
    const int width = lumovar::IsFullWidth(c.code) ? 2 : 1;
    if (cells + width > 16) lines.emplace_back(), cells = 0;
    lines.back() += c.utf8;
    cells += width;
  }
  for (std::size_t i = 0; i < lines.size(); i += 3)
    steps.emplace_back("message lines of the set from " + std::to_string(i), [lines, i](Screen& s) {
      s.ClearMessages();
      for (std::size_t k = 0; k < 3 && i + k < lines.size(); ++k)
        s.ShowMessageLine((k == 0 ? "@1" : "") + lines[i + k], static_cast<int>(k), 1);
    });
  return steps;
}

int Run(const std::string& subsetPath, const std::string& charsPath) {
  Report report;
  const std::vector<Char> chars = ReadChars(charsPath);
  std::unique_ptr<CellFont> game = CellFont::Load();
  std::unique_ptr<CellFont> subset = CellFont::LoadFile(subsetPath);
  std::printf("game's face: %s (%s)\nsubset: %s (%s), %zu characters\n", game->family().c_str(),
              game->file().c_str(), subset->family().c_str(), subsetPath.c_str(), chars.size());
  if (game->family() != "IPAGothic") {
    report.Fail("the game's face here is " + game->family() + ", not IPAGothic, which the subset is cut from");
    return 1;
  }
  // Its licence lets a derived font carry no name of the original's.
  if (subset->family().find("IPA") != std::string::npos)
    report.Fail("the subset's family " + subset->family() + " still names the original");

  std::set<char32_t> listed;
  for (const Char& c : chars) listed.insert(c.code);
  for (char32_t c = 0x20; c < 0x7F; ++c)
    if (listed.count(c) == 0) report.Fail("the set lacks the printable ASCII character " + Utf8(c));

  const FaceMap gameMap(game->file());
  const FaceMap subsetMap(subsetPath);
  for (const Char& c : chars) {
    if (!gameMap.Has(c.code)) report.Fail("the game's face has no glyph for " + c.label);
    if (!subsetMap.Has(c.code)) report.Fail("missing from the subset: " + c.label);
  }

  // The screen's texts; its log gives the cell sizes it draws with.
  const auto steps = ScreenSteps(chars);
  std::vector<lumovar::TextRecord> log;
  Canvas gameCanvas, subsetCanvas;
  Screen gameScreen(gameCanvas, *game), subsetScreen(subsetCanvas, *subset);
  gameScreen.SetTextLog(&log);
  for (const auto& [name, draw] : steps) {
    draw(gameScreen);
    draw(subsetScreen);
    Difference d{};
    if (FirstDifference(gameCanvas, subsetCanvas, d)) {
      report.Fail("screen, " + name + ": " + Describe(d));
      // Level again, so that each later step shows only its own differences.
      subsetCanvas = gameCanvas;
    }
  }
  std::set<std::pair<int, int>> sizes;
  for (const lumovar::TextRecord& r : log) sizes.insert({r.h, r.w});
  std::printf("%zu screen texts; cell sizes (h x w):", log.size());
  for (const auto& [h, w] : sizes) std::printf(" %dx%d", h, w);
  std::printf("\n");
  if (sizes.empty()) report.Fail("the screen drew no text, so no cell size was compared");

  // Each character alone, with room around its cell for whatever reaches
  // outside it.
  int compared = 0, differing = 0;
  for (const auto& [h, w] : sizes) {
    for (const Char& c : chars) {
      const int cellW = lumovar::IsFullWidth(c.code) ? 2 * w : w;
      Canvas a(cellW + 4 * w, 3 * h), b(cellW + 4 * w, 3 * h);
      game->DrawText(a, 2 * w, h, kInk, h, w, c.utf8);
      subset->DrawText(b, 2 * w, h, kInk, h, w, c.utf8);
      const std::string where = c.label + " at " + std::to_string(h) + "x" + std::to_string(w);
      Difference d{};
      if (FirstDifference(a, b, d)) {
        d.x -= 2 * w, d.y -= h;
        ++differing;
        report.Fail(where + ", cell " + Describe(d));
      }
      // Only the spaces are left blank; a face that drew nothing would
      // compare equal to anything.
      const bool blank = c.code == ' ' || c.code == 0x3000;
      if (!blank && LitPixels(a) == 0) report.Fail(where + ": the game's face draws nothing");
      ++compared;
    }
  }
  std::printf("%d character drawings compared, %d differ\n", compared, differing);
  if (report.failures() > kMaxReported)
    std::printf("... %d more failures\n", report.failures() - kMaxReported);
  std::printf("%s\n", report.failures() == 0 ? "same pixels" : "DIFFERENT");
  return report.failures() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT CHARS\n", argv[0]);
    return 2;
  }
  try {
    return Run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::printf("FAIL %s\n", e.what());
    return 1;
  }
}
