// Computer level 0: a uniformly random legal placement on the game board.
#pragma once

#include "ai/random.h"
#include "board/board.h"

namespace lumovar {

// Lists the empty cells open to player in increasing order and picks entry
// floor(r / 32768 * count) with one draw r from rng. kNoCell (and no draw)
// when the player has no legal placement.
Cell PickRandomMove(int player, const Board& board, Rng& rng);

}  // namespace lumovar
