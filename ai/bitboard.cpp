#include "ai/bitboard.h"

#include "ai/weights.h"

namespace lumovar::bits {
namespace {

Ray MakeRay(Cell cell, int direction) {
  Ray ray{};
  bool first[2] = {true, true};
  int index = 0;
  for (Cell c = StepFrom(cell, direction); IsOnBoard(c); c = StepFrom(c, direction)) {
    const int half = index++ % 2;  // 0: odd-numbered cell of the line
    Word& part = half == 0 ? ray.odd : ray.even;
    part |= Word{1} << LatticeBit(c);
    if (index == 1) ray.first = Word{1} << LatticeBit(c);
    if (first[half]) {
      (half == 0 ? ray.oddStart : ray.evenStart) =
          static_cast<std::int16_t>(LatticeBit(c));
      first[half] = false;
    }
  }
  // A line of one cell has no even half; give it a harmless start.
  if (first[1]) ray.evenStart = ray.oddStart;
  return ray;
}

CellTable MakeCellTable() {
  CellTable t{};
  for (auto& lattice : t.cellAt) lattice.fill(static_cast<std::int16_t>(kNoCell));
  for (Cell c = 0; c < kSlots; ++c) {
    if (!IsOnBoard(c)) continue;
    t.cellAt[LatticeOf(c)][LatticeBit(c)] = static_cast<std::int16_t>(c);
    t.onBoard.Add(c);
    for (int d = 0; d < kDirections; ++d) {
      t.rays[c][d] = MakeRay(c, d);
      int n = 0, sum = 0;
      for (Cell x = StepFrom(c, d); IsOnBoard(x); x = StepFrom(x, d)) {
        sum += cellWeight[x];
        t.runWeights[c][d][++n] = static_cast<std::int16_t>(sum);
      }
    }
  }
  // Built in a local and copied out: when a global was built in place, GCC
  // 12 dropped stores that followed calls made on its members.
  const CellTable built = t;
  return built;
}

}  // namespace

// The board's tables and the weights are constants, so this may read them
// while the program starts.
const CellTable kCells = MakeCellTable();

}  // namespace lumovar::bits
