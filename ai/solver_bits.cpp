#include "ai/solver_bits.h"

namespace lumovar::solver {

const LineReach& Reach() {
  // Built on first use, after every table it reads is ready.
  static const LineReach reach = [] {
    LineReach r{};
    for (Cell c = 0; c < kSlots; ++c) {
      if (!IsOnBoard(c)) continue;
      CellSet& lines = r.byBit[bits::LatticeOf(c)][bits::LatticeBit(c)];
      for (int d = 0; d < kDirections; ++d)
        for (Cell x = StepFrom(c, d); IsOnBoard(x); x = StepFrom(x, d)) lines.Add(x);
    }
    return r;
  }();
  return reach;
}

}  // namespace lumovar::solver
