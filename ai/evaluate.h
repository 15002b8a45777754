// Scores of a search position, always from player 1's side: an exact score
// when the game is over, a static estimate otherwise.
#pragma once

#include "ai/search_board.h"
#include "ai/weights.h"

namespace lumovar {

// final: 1 when the caller knows that neither side can move. Returns the
// panel difference plus or minus kWinBonus (0 for a draw) for a full board
// or a final position, the same for a side wiped out, and kNotTerminal
// otherwise.
int TerminalScore(const SearchState& state, int final);

// Mobility, positional weights with the empty-tip rule, and panel count,
// weighted by the state's phase weights.
int Evaluate(const SearchState& state);

}  // namespace lumovar
