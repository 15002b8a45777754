// Every element of the screen, each painted whole into the retained image
// when the game calls its routine, over whatever was there before.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "screen/canvas.h"
#include "screen/font.h"

namespace lumovar {

// One DrawShadowText call: where and how its text pass drew.
struct TextRecord {
  int x, y;
  Color color;
  int h, w;
  std::string text;
};

// One change of the message area: a text written on a line, or the whole
// area cleared (line -1).
struct MessageRecord {
  int line;
  std::string text;
};

// The two credit lines of the footer.
extern const char* const kCreditLines[2];

// The command captions, top and bottom, by caption row 0..4.
extern const std::array<std::array<const char*, 2>, 5> kCaptionTable;

class Screen {
 public:
  Screen(Canvas& canvas, CellFont& font);

  Canvas& canvas() { return canvas_; }

  // When set, every DrawShadowText call is appended to log.
  void SetTextLog(std::vector<TextRecord>* log) { log_ = log; }
  // When set, every message line written and every clearing of the message
  // area is appended to log.
  void SetMessageLog(std::vector<MessageRecord>* log) { messages_ = log; }

  // Text in cells h x w at (x, y) over its shadow at
  // (x + w / 24 + 1, y + h / 24 + 1).
  void DrawShadowText(int x, int y, Color shadow, Color text, int h, int w,
                      std::string_view utf8);

  // The static picture: background, star, title banners, footer.
  void DrawBackdrop();
  // One board triangle in the colour of owner 0..2, outlined in black.
  void DrawCell(Cell cell, Owner owner);
  // "MAN", or "COM" over "LV<level>", for player 1 or 2.
  void DrawPlayerKind(int player, int kind);
  // Both turn strips, lit for the player to move.
  void DrawTurnMarker(int player);
  // "REST" and the empty-cell box.
  void DrawRestLabel();
  // Counter 0 (empty cells), 1 or 2 (players) with its value.
  void DrawCounter(int index, int value);
  // Message line 0..2; a text "@d..." is shown after a swatch of Owner d.
  void ShowMessageLine(std::string_view text, int line, int clear);
  void ShowTurnMessage(int player, int line);
  void ClearMessages();
  // The player selection panel with both players' kinds selected.
  void DrawPlayerSelect(int kind1, int kind2);
  void DrawLevelButton(int player, int kind, bool selected);
  // Both command captions of caption row 0..4.
  void DrawButtonLabels(int row);
  // Paints (on != 0) or erases the hover mark of button box 0..15.
  void DrawHoverMark(int box, int on);

 private:
  Canvas& canvas_;
  CellFont& font_;
  std::vector<TextRecord>* log_ = nullptr;
  std::vector<MessageRecord>* messages_ = nullptr;
};

}  // namespace lumovar
