// The cell font: a fixed-pitch Japanese gothic face (found through fontconfig,
// or on Windows in the system's font folder or beside the program) drawn with
// FreeType into character cells h pixels high and w
// (half-width) or 2w (full-width) pixels wide.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/canvas.h"

namespace lumovar {

// Full-width characters (the full-width forms U+FF01..U+FF60 and CJK) advance
// by two cells, everything else by one.
bool IsFullWidth(char32_t codePoint);

// Decodes one UTF-8 character starting at text[pos] (pos < text.size()) and
// advances pos; a malformed byte decodes as U+FFFD and advances by one.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

// Width of a text in half-width cells.
int CellCount(std::string_view utf8);

// A font file (UTF-8 path) and the family wanted from it.
struct FontFile {
  std::string path;
  std::string family;
};

class CellFont {
 public:
  // The game's face. Through fontconfig: the family "IPAGothic", else the
  // face given for "monospace:lang=ja" if it has Japanese and full-width
  // glyphs; throws std::runtime_error naming the Debian package
  // fonts-ipafont-gothic when neither is there. On Windows: "MS Gothic" from
  // msgothic.ttc in the system's font folder, else IPAGothic from the ipag.ttf
  // beside the executable; throws naming both files when neither is there.
  static std::unique_ptr<CellFont> Load();
#ifndef _WIN32
  // The fontconfig search over the given patterns in order: a bare family
  // name must match that family; a pattern with ':' any suitable face.
  static std::unique_ptr<CellFont> Load(const std::vector<std::string>& patterns);
#endif
  // A face from a file; throws std::runtime_error when it cannot be opened.
  static std::unique_ptr<CellFont> LoadFile(const std::string& path, int index = 0);
  // The face of the family (ASCII case ignored) among the faces of a file or
  // collection; throws std::runtime_error when there is none.
  static std::unique_ptr<CellFont> LoadFamily(const std::string& path, const std::string& family);
  // The first candidate that LoadFamily can open; throws std::runtime_error
  // with the message `whenNone` when none can.
  static std::unique_ptr<CellFont> LoadFirstOf(const std::vector<FontFile>& candidates,
                                               const std::string& whenNone);

  ~CellFont();
  CellFont(const CellFont&) = delete;
  CellFont& operator=(const CellFont&) = delete;

  // Draws UTF-8 text with the top-left of its first cell at (x, y), cells h
  // high and w (half-width) or 2w (full-width) wide, glyphs as crisp
  // one-colour bitmaps; nothing is painted behind the glyphs.
  void DrawText(Canvas& canvas, int x, int y, Color color, int h, int w,
                std::string_view utf8);

  const std::string& family() const;
  const std::string& file() const;

 private:
  struct Impl;
  explicit CellFont(std::unique_ptr<Impl> impl);
  void SetFamily(std::string family);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumovar
