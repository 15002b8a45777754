#include "ai/solver_bits.h"

namespace lumovar::solver {

const LineReach& Reach() {
  // Built on first use, after every table it reads is ready.
  static const LineReach reach = [] {
    LineReach r{};
    for (Cell c = 0; c < kSlots; ++c) {
      if (!IsOnBoard(c)) continue;
      CellSet& lines = r.byBit[bits::LatticeOf(c)][bits::LatticeBit(c)];
      for (int d = 0; d < kDirections; ++d) {
        // The last cell of a ray has nothing beyond it to close a run.
        for (Cell x = StepFrom(c, d); IsOnBoard(x) && IsOnBoard(StepFrom(x, d));
             x = StepFrom(x, d))
          lines.Add(x);
      }
    }
    return r;
  }();
  return reach;
}

const AheadTable& Ahead() {
  static const AheadTable ahead = [] {
    AheadTable t{};
    for (Cell c = 0; c < kSlots; ++c) {
      if (!IsOnBoard(c)) continue;
      for (int d = 0; d < kDirections; ++d) {
        CellSet& from = t.byBit[bits::LatticeOf(c)][bits::LatticeBit(c)][d];
        for (Cell x = StepFrom(c, (d + 3) % kDirections); IsOnBoard(x);
             x = StepFrom(x, (d + 3) % kDirections))
          from.Add(x);
      }
    }
    return t;
  }();
  return ahead;
}

}  // namespace lumovar::solver
