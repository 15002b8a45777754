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

const StrideTable& Strides() {
  static const StrideTable strides = [] {
    StrideTable t{};
    for (Cell c = 0; c < kSlots; ++c) {
      if (!IsOnBoard(c)) continue;
      for (int d = 0; d < kDirections; ++d) {
        // How many steps back from c against d stay on the board.
        int back = 0;
        for (Cell x = StepFrom(c, (d + 3) % kDirections); IsOnBoard(x) && back < 7;
             x = StepFrom(x, (d + 3) % kDirections))
          ++back;
        for (int k = 0; k < 3; ++k)
          if (back >= (2 << k) - 1) t.through[d][k].Add(c);
      }
    }
    return t;
  }();
  return strides;
}

}  // namespace lumovar::solver
