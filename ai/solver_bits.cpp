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

}  // namespace lumovar::solver
