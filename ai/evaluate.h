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

// The same rule on the two panel counts alone, shared by both engines.
inline int TerminalScoreOfCounts(int first, int second, int final) {
  if (first + second == kOnBoardCells || final == 1) {
    if (first == second) return 0;
    return first > second ? first - second + kWinBonus
                          : first - second - kWinBonus;
  }
  if (second == 0) return first + kWinBonus;
  if (first == 0) return -kWinBonus - second;
  return kNotTerminal;
}

// Mobility, positional weights with the empty-tip rule, and panel count,
// weighted by the state's phase weights.
int Evaluate(const SearchState& state);

}  // namespace lumovar
