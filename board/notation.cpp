/*
 * Converts between a board and its text by walking the slots upwards and skipping off-board ones,
 * so both directions agree on the order.
 */
#include "board/notation.h"

namespace lumovar {

std::optional<Board> ParsePosition(std::string_view text) {
  if (text.size() != kOnBoardCells) return std::nullopt;
  Board board = kStartPosition;
  // Advances only on on-board cells, so the length check keeps it within the text.
  std::size_t i = 0;
  for (Cell c = 0; c < kSlots; ++c) {
    if (!IsOnBoard(c)) continue;
    char ch = text[i++];
    if (ch < '0' || ch > '2') return std::nullopt;
    board[c] = ch - '0';
  }
  return board;
}

std::string FormatPosition(const Board& board) {
  std::string text;
  text.reserve(kOnBoardCells);
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c)) text.push_back(static_cast<char>('0' + board[c]));
  return text;
}

}  // namespace lumovar
