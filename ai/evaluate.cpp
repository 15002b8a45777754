#include "ai/evaluate.h"

namespace lumovar {

int TerminalScore(const SearchState& state, int final) {
  return TerminalScoreOfCounts(state.firstCount, state.secondCount, final);
}

int Evaluate(const SearchState& state) {
  const Board& b = state.searchBoard;
  int p1 = 0, p2 = 0, m1 = 0, m2 = 0;
  for (Cell c = 0; c < kSlots; ++c) {
    const Owner o = b[c];
    if (o == 1) {
      p1 += cellWeight[c];
    } else if (o == 2) {
      p2 += cellWeight[c];
    } else if (o == kEmpty && cellWeight[c] != 0) {
      const int mask = state.CellMobility(c);
      if (mask & 1) ++m1;
      if (mask & 2) ++m2;
    }
  }
  // Holding the only cell next to an empty tip hands the tip to the other
  // side: it costs 600.
  for (int i = 0; i < 6; ++i) {
    if (b[tipCells[i]] != kEmpty) continue;
    if (b[tipNeighbours[i]] == 1) p2 += 600;
    if (b[tipNeighbours[i]] == 2) p1 += 600;
  }
  return state.mobilityWeight * (m1 - m2) + (p1 - p2) +
         state.discWeight * (state.secondCount - state.firstCount);
}

}  // namespace lumovar
