/*
 * Lists the legal cells of a position, then what each legal move flips. The first pass fills mask
 * and the second reads it, so the legal lines all come before the flips lines.
 */
#include <iostream>
#include <sstream>

#include "board/board.h"
#include "board/notation.h"
#include "board/rules.h"
#include "tools/cli.h"

namespace lumovar::cli {

int RunMoves(const Args& args) {
  if (args.size() != 1) return Fail("usage: moves POSITION");
  auto parsed = ParsePosition(args[0]);
  if (!parsed)
    return Fail("malformed position: want 108 characters of 0, 1 or 2");
  const Board& board = *parsed;

  std::ostringstream out;
  out << "movers: " << LegalMovers(board) << "\n";
  int mask[kSlots] = {};
  for (Cell c = 0; c < kSlots; ++c) {
    if (board[c] != kEmpty) continue;
    mask[c] = LegalMaskAt(c, board);
    if (mask[c] != 0) out << "legal: " << c << " " << mask[c] << "\n";
  }
  for (Cell c = 0; c < kSlots; ++c) {
    for (int player = 1; player <= 2; ++player) {
      if (!(mask[c] & player)) continue;
      // PlaceAndFlip changes the board it is given, so each move starts from a fresh copy.
      Board copy = board;
      FlipList record;
      PlaceAndFlip(c, player, copy, record);
      out << "flips: " << c << " " << player << ":";
      for (Cell r : record) {
        out << " " << r;
        // kNoCell ends the record and is itself printed before the loop stops.
        if (r == kNoCell) break;
      }
      out << "\n";
    }
  }
  std::cout << out.str();
  return 0;
}

}  // namespace lumovar::cli
