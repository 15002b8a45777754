#include "ai/random_player.h"

#include "board/rules.h"

namespace lumovar {

Cell PickRandomMove(int player, const Board& board, Rng& rng) {
  Cell legal[kOnBoardCells];
  int count = 0;
  for (Cell c = 0; c < kSlots; ++c) {
    if (board[c] == kEmpty && (LegalMaskAt(c, board) & player) != 0)
      legal[count++] = c;
  }
  // Nothing to pick from: indexing an empty list would read garbage.
  if (count == 0) return kNoCell;
  const int r = rng.Next();
  const int index = static_cast<int>(r / 32768.0 * count);
  return legal[index];
}

}  // namespace lumovar
