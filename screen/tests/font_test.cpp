/*
 * Checks how a cell font is found, how text is split into code points and cells, and where the
 * glyphs land. The loading tests go from family names to files and to faces inside a collection
 * that is built on the fly. The drawing tests put kInk text on a canvas filled with kPaper and
 * then count or bound the ink pixels. They share the one font that TestFont() loads on first use,
 * and several of them depend on that font being IPAGothic.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/font.h"
#include "screen/tests/probe.h"

namespace lumovar {
namespace {

// Paper and ink are two arbitrary, clearly different colours. A blended edge pixel would equal
// neither, which is how the tests notice anything but one-colour glyphs.
constexpr Color kPaper = Rgb(1, 2, 3);
constexpr Color kInk = Rgb(200, 100, 50);

Canvas Paper(int width = 200, int height = 100) {
  Canvas canvas(width, height);
  canvas.FillRect(0, 0, width, height, kPaper);
  return canvas;
}

TEST(CellFont, FindsIpaGothic) {
  EXPECT_EQ(TestFont().family(), "IPAGothic");
}

TEST(CellFont, MissingFaceNamesThePackageToInstall) {
  try {
    CellFont::Load({"No Such Family Lumovar"});
    FAIL() << "an unknown family must not load";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("fonts-ipafont-gothic"), std::string::npos) << e.what();
  }
  // A language no installed face covers is no fallback either.
  EXPECT_THROW(CellFont::Load({"monospace:lang=yi-xx"}), std::runtime_error);
  EXPECT_THROW(CellFont::LoadFile("no-such-font-file.ttf"), std::runtime_error);
}

// A font collection made of whole font files, as Windows ships its Japanese
// faces (msgothic.ttc): a 'ttcf' header listing where each font starts, and
// each font's table offsets counted from the start of the collection.
std::string WriteCollection(const std::vector<std::string>& fonts, const std::string& path) {
  // Each path must name a whole single-font file, because the header fields below are read at
  // fixed positions.
  std::vector<std::string> data;
  for (const std::string& font : fonts) {
    std::ifstream in(font, std::ios::binary);
    data.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Stores v big-endian over four bytes that must already exist; it never grows the string.
  // 0x00010000 becomes the bytes 00 01 00 00.
  const auto put32 = [](std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  };
  // The cast to unsigned char matters: a plain char may be signed, and a byte of 0x80 or more
  // would then spread one bits over the bytes already collected in v.
  const auto get32 = [](const std::string& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
  };
  // Twelve header bytes and one four-byte offset per font: with two fonts the header takes 20
  // bytes and the first font starts at 20.
  std::string out(12 + 4 * fonts.size(), '\0');
  out.replace(0, 4, "ttcf");
  put32(out, 4, 0x00010000);
  put32(out, 8, static_cast<std::uint32_t>(fonts.size()));
  for (std::size_t k = 0; k < data.size(); ++k) {
    std::string font = data[k];
    const auto base = static_cast<std::uint32_t>(out.size());
    // The table count is a big-endian 16-bit number at bytes 4 and 5 of the font.
    const int tables = (static_cast<unsigned char>(font[4]) << 8) | static_cast<unsigned char>(font[5]);
    for (int t = 0; t < tables; ++t) {
      // Table records are 16 bytes each and follow the 12-byte font header; the table's offset is
      // at byte 8 of a record. With base 20, an offset of 300 becomes 320.
      const std::size_t record = 12 + 16 * static_cast<std::size_t>(t);
      put32(font, record + 8, get32(font, record + 8) + base);
    }
    put32(out, 12 + 4 * k, base);
    out += font;
    // Rounds the length up to a multiple of four, so the next font starts aligned: 1001 bytes grow
    // to (1001 + 3) / 4 * 4 = 1004.
    out.resize((out.size() + 3) / 4 * 4, '\0');
  }
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the path is handed back.
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

// The face of a family may be any face of a collection.
TEST(CellFont, LoadFamilyFindsItsFaceInACollection) {
  const std::string ipa = TestFont().file();
  ASSERT_EQ(TestFont().family(), "IPAGothic");
  // IPAPGothic lies beside IPAGothic (the file found may be a link to it).
  const std::string proportional =
      (std::filesystem::canonical(ipa).parent_path() / "ipagp.ttf").string();
  ASSERT_TRUE(std::ifstream(proportional).good()) << proportional << " (fonts-ipafont-gothic)";
  // IPAGothic goes second, so a loader that always took the first face would fail the lookup
  // below.
  const std::string ttc =
      WriteCollection({proportional, ipa}, testing::TempDir() + "lumovar-font-test.ttc");
  EXPECT_EQ(CellFont::LoadFamily(ttc, "IPAPGothic")->family(), "IPAPGothic");
  const auto second = CellFont::LoadFamily(ttc, "IPAGothic");
  EXPECT_EQ(second->family(), "IPAGothic");
  Canvas canvas = Paper();
  // Drawing a glyph shows that the face is usable through its shifted table offsets, not merely
  // that its name could be read.
  second->DrawText(canvas, 0, 0, kInk, 24, 12, "\xEF\xBC\xA7");  // U+FF27, full-width G
  EXPECT_GT(CountColor(canvas, LayoutRect{0, 0, 200, 100}, kInk), 0);
  EXPECT_THROW(CellFont::LoadFamily(ttc, "MS Gothic"), std::runtime_error);
  std::remove(ttc.c_str());
}

// The lookup without fontconfig takes the first candidate file that holds
// its family, and otherwise fails with the caller's message.
TEST(CellFont, LoadFirstOfTakesTheFirstFileHoldingItsFamily) {
  const std::string ipa = TestFont().file();
  ASSERT_EQ(TestFont().family(), "IPAGothic");
  const std::string none = "no font here";
  struct Case {
    const char* what;
    std::vector<FontFile> candidates;
    bool found;
  };
  const Case cases[] = {
      {"missing first file, then the shipped face",
       {{"no-such-folder/msgothic.ttc", "MS Gothic"}, {ipa, "IPAGothic"}}, true},
      {"family compared without ASCII case", {{ipa, "ipagothic"}}, true},
      {"the file holds another family", {{ipa, "MS Gothic"}}, false},
      {"a family that is only a prefix", {{ipa, "IPAGoth"}}, false},
      {"a file that is no font", {{"/dev/null", "IPAGothic"}}, false},
      {"missing file", {{"no-such-font-file.ttf", "IPAGothic"}}, false},
      {"no candidates", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.found) {
      const auto font = CellFont::LoadFirstOf(c.candidates, none);
      // The name reported is the face's own spelling, even when the candidate asked for
      // "ipagothic".
      EXPECT_EQ(font->family(), "IPAGothic");
      EXPECT_EQ(font->file(), ipa);
      Canvas canvas = Paper();
      font->DrawText(canvas, 0, 0, kInk, 24, 12, "A");
      EXPECT_GT(CountColor(canvas, LayoutRect{0, 0, 200, 100}, kInk), 0);
    } else {
      try {
        CellFont::LoadFirstOf(c.candidates, none);
        // Not a fatal failure, so the remaining cases still run.
        ADD_FAILURE() << "loaded a face";
      } catch (const std::runtime_error& e) {
        // The whole message must equal the caller's text, with nothing added about the candidate
        // files.
        EXPECT_EQ(std::string(e.what()), none);
      }
    }
  }
}

TEST(CellFont, FullWidthByCodePoint) {
  struct Case {
    char32_t cp;
    bool full;
  };
  // The values sit on the edges of the ranges: 0xFF01 to 0xFF60 are full-width forms, while 0xFF00
  // just before them and the half-width katakana from 0xFF61 to 0xFF9F are not.
  const Case cases[] = {{U'A', false},     {U' ', false},      {U'@', false},
                        {0xFF01, true},    {0xFF27, true},     {0xFF60, true},
                        {0xFF61, false},   {0xFF9F, false},    {0xFF00, false},
                        {0x3042, true},    {0x30AB, true},     {0x4E00, true},
                        {0x9FFF, true},    {0x00E9, false},    {0x2500, false}};
  for (const Case& c : cases) EXPECT_EQ(IsFullWidth(c.cp), c.full) << std::hex << c.cp;
}

TEST(CellFont, CaptionsAreEightCellsWide) {
  // A full-width letter counts two cells and a space one, so the three letters and two spaces of
  // the second caption give 2 + 1 + 2 + 1 + 2 = 8.
  for (const char* caption : {"NEW GAME", "Ｅ Ｎ Ｄ", "Ｙ Ｅ Ｓ", " Ｎ  Ｏ ", "ＧＡＭＥ"})
    EXPECT_EQ(CellCount(caption), 8) << caption;
  EXPECT_EQ(CellCount("Ｅ Ｎ Ｄ？"), 10);
}

TEST(CellFont, MalformedUtf8DecodesAsReplacement) {
  // Seven bytes give seven code points: a broken sequence costs one replacement and does not
  // swallow the valid '(' after it. The last three bytes form no complete sequence and yield three
  // replacements.
  const std::string text = "A\xC3\x28Z\xE3\x82\xF0";
  std::size_t pos = 0;
  EXPECT_EQ(NextCodePoint(text, pos), U'A');
  EXPECT_EQ(NextCodePoint(text, pos), char32_t{0xFFFD});  // lead without continuation
  EXPECT_EQ(NextCodePoint(text, pos), U'(');
  EXPECT_EQ(NextCodePoint(text, pos), U'Z');
  EXPECT_EQ(NextCodePoint(text, pos), char32_t{0xFFFD});  // cut short
  EXPECT_EQ(NextCodePoint(text, pos), char32_t{0xFFFD});
  EXPECT_EQ(NextCodePoint(text, pos), char32_t{0xFFFD});
  EXPECT_EQ(pos, text.size());
  pos = 0;
  EXPECT_EQ(NextCodePoint("\xEF\xBC\xA7", pos), char32_t{0xFF27});
  pos = 0;
  EXPECT_EQ(NextCodePoint("\xC0\x80", pos), char32_t{0xFFFD});  // overlong
}

// Glyphs are one-colour, leave everything else alone, and each falls inside
// its own cell: w wide for half-width characters, 2w for full-width ones.
TEST(CellFont, EachCharacterInksOnlyItsOwnCell) {
  struct Case {
    const char* text;
    int h, w;
    std::vector<int> cells;  // cell widths in half-width units; 0 for a blank
  };
  const Case cases[] = {
      {"ABC", 24, 24, {1, 1, 1}},       {"MAN", 24, 12, {1, 1, 1}},
      {"102", 48, 24, {1, 1, 1}},       {"COMPUTER", 12, 6, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"Lumovar", 16, 8, {1, 1, 1, 1, 1, 1, 1}},
      {"ＧＡＭＥ", 24, 24, {2, 2, 2, 2}},
      {"Ｅ Ｎ Ｄ", 24, 24, {2, 0, 2, 0, 2}}, {" Ｎ  Ｏ ", 24, 24, {0, 2, 0, 0, 2, 0}},
  };
  for (const Case& c : cases) {
    Canvas canvas = Paper(420, 80);
    // The margin around the text lets ink that spills left of or above the first cell be counted.
    const int x = 10, y = 10;
    TestFont().DrawText(canvas, x, y, kInk, c.h, c.w, c.text);
    const int paper = CountColor(canvas, LayoutRect{0, 0, 420, 80}, kPaper);
    const int ink = CountColor(canvas, LayoutRect{0, 0, 420, 80}, kInk);
    EXPECT_EQ(paper + ink, 420 * 80) << c.text << ": only the text colour is painted";
    int left = x, total = 0;
    for (int units : c.cells) {
      // A blank still advances by one half-width cell. For " Ｎ  Ｏ " at w = 24 the cells start at x
      // = 10, 34, 82, 106, 130 and 178.
      const int width = (units == 0 ? 1 : units) * c.w;
      const Ink cell = FindInk(canvas, LayoutRect{left, y, left + width, y + c.h}, kInk);
      if (units == 0)
        EXPECT_EQ(cell.count, 0) << c.text << " blank at " << left;
      else
        EXPECT_GT(cell.count, 0) << c.text << " glyph at " << left;
      total += cell.count;
      left += width;
    }
    EXPECT_EQ(total, ink) << c.text << ": ink outside the cells";
  }
}

// The baseline sits at y + round(h * 1802 / 2048): IPAGothic's capitals stand
// 104 units (of 2048) above it and 'g' hangs below it, inside the cell.
TEST(CellFont, BaselineFollowsTheCellHeight) {
  if (TestFont().family() != "IPAGothic") GTEST_SKIP() << "measured for IPAGothic";
  const int sizes[][2] = {{24, 24}, {24, 12}, {48, 24}, {12, 6}, {16, 8}};
  for (const auto& s : sizes) {
    const int h = s[0], w = s[1];
    // Integer form of the rounding above: for h = 24, (24 * 1802 * 2 + 2048) / 4096 = 21.
    const int baseline = (h * 1802 * 2 + 2048) / 4096;
    Canvas e = Paper(100, 100);
    TestFont().DrawText(e, 0, 0, kInk, h, w, "E");
    const Ink capital = FindInk(e, LayoutRect{0, 0, 100, 100}, kInk);
    // The bottom is half-open. At h = 24 the capital's gap is (104 * 24 + 1024) / 2048 = 1, so the
    // bottom is 21 - 1 = 20 and the last inked row is 19.
    EXPECT_EQ(capital.bottom, baseline - (104 * h + 1024) / 2048) << h << "x" << w;
    Canvas g = Paper(100, 100);
    TestFont().DrawText(g, 0, 0, kInk, h, w, "g");
    const Ink descender = FindInk(g, LayoutRect{0, 0, 100, 100}, kInk);
    EXPECT_GT(descender.bottom, baseline) << h << "x" << w;
    EXPECT_LE(descender.bottom, h) << h << "x" << w;
    EXPECT_GE(capital.top, 0);
  }
}

TEST(CellFont, WidthStretchesGlyphs) {
  Canvas narrow = Paper(), wide = Paper();
  TestFont().DrawText(narrow, 0, 0, kInk, 24, 12, "M");
  TestFont().DrawText(wide, 0, 0, kInk, 24, 24, "M");
  const Ink n = FindInk(narrow, LayoutRect{0, 0, 200, 100}, kInk);
  const Ink w = FindInk(wide, LayoutRect{0, 0, 200, 100}, kInk);
  EXPECT_EQ(n.top, w.top);
  EXPECT_EQ(n.bottom, w.bottom);
  // Doubling the cell width doubles the ink width, give or take two pixels for rounding at the
  // edges: 10 pixels may become 18 to 22.
  EXPECT_GE(w.right - w.left, 2 * (n.right - n.left) - 2);
  EXPECT_LE(w.right - w.left, 2 * (n.right - n.left) + 2);
}

TEST(CellFont, DrawsClippedAndIgnoresEmptyCells) {
  Canvas canvas = Paper(30, 30);
  // The full-width cell spans -10 to 38 both ways and so overhangs all four sides of the 30-pixel
  // canvas; the next one overhangs right and bottom.
  TestFont().DrawText(canvas, -10, -10, kInk, 48, 24, "Ｇ");
  TestFont().DrawText(canvas, 20, 20, kInk, 48, 24, "W");
  EXPECT_GT(CountColor(canvas, LayoutRect{0, 0, 30, 30}, kInk), 0);
  Canvas untouched = Paper(30, 30);
  // A zero height or a negative width is accepted and draws nothing.
  TestFont().DrawText(untouched, 0, 0, kInk, 0, 12, "A");
  TestFont().DrawText(untouched, 0, 0, kInk, 24, -3, "A");
  EXPECT_EQ(CountColor(untouched, LayoutRect{0, 0, 30, 30}, kInk), 0);
}

}  // namespace
}  // namespace lumovar
