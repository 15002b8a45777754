/*
 * Walks each direction from each on-board cell until the next step leaves the board; off-board
 * cells get all-zero lines.
 */
#include "ai/line_table.h"

namespace lumovar {

void BuildLineTable(LineTable& table) {
  for (Cell cell = 0; cell < kSlots; ++cell) {
    for (int d = 0; d < kDirections; ++d) {
      std::uint8_t* line = table.lines[cell][d];
      int length = 0;
      if (kStartPosition[cell] != kOffBoard) {
        Cell current = cell;
        for (;;) {
          const Cell next = StepFrom(current, d);
          // The range test comes first because next then indexes kStartPosition.
          if (next < 0 || next >= kSlots || kStartPosition[next] == kOffBoard)
            break;
          line[length++] = static_cast<std::uint8_t>(next);
          current = next;
        }
      }
      // Also clears leftovers when a table is rebuilt.
      for (int i = length; i < kLineSlot; ++i) line[i] = 0;
    }
  }
}

}  // namespace lumovar
