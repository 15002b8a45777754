/*
 * Builds the weight table from column spans for the top six rows, each applied twice, the second
 * time to the mirrored row. Slots that no span covers keep the 0 they start with.
 */
#include "ai/weights.h"

namespace lumovar {
namespace {

// Both ends are inclusive, so {9, 9, 600} sets one cell.
struct Span {
  int first, last, weight;
};

// Rows 0-5 by column span; rows 6-11 mirror rows 5-0.
constexpr Span kRow0[] = {{9, 9, 600}};
constexpr Span kRow1[] = {{8, 8, 100}, {9, 9, 0}, {10, 10, 100}};
constexpr Span kRow2[] = {{7, 8, 20}, {9, 9, 1}, {10, 11, 20}};
constexpr Span kRow3[] = {{1, 1, 600},   {2, 2, 0},   {3, 3, 100},
                          {4, 7, 20},    {8, 10, 1},  {11, 14, 20},
                          {15, 15, 100}, {16, 16, 0}, {17, 17, 600}};
constexpr Span kRow4[] = {{2, 2, 100}, {3, 3, 20}, {4, 14, 1}, {15, 15, 20},
                          {16, 16, 100}};
constexpr Span kRow5[] = {{3, 4, 20}, {5, 13, 1}, {14, 15, 20}};

template <std::size_t N>
constexpr void FillRow(std::array<std::int32_t, kSlots>& w, int row,
                       const Span (&spans)[N]) {
  for (const Span& s : spans)
    for (int col = s.first; col <= s.last; ++col)
      w[row * kColumns + col] = s.weight;
}

constexpr std::array<std::int32_t, kSlots> MakeCellWeight() {
  std::array<std::int32_t, kSlots> w{};
  for (int half = 0; half < 2; ++half) {
    // In the second half row 3 becomes 11 - 3 = 8, so the 600 at column 1 lands on slot 58 and
    // again on slot 153.
    auto row = [half](int r) { return half == 0 ? r : kRows - 1 - r; };
    FillRow(w, row(0), kRow0);
    FillRow(w, row(1), kRow1);
    FillRow(w, row(2), kRow2);
    FillRow(w, row(3), kRow3);
    FillRow(w, row(4), kRow4);
    FillRow(w, row(5), kRow5);
  }
  return w;
}

}  // namespace

const std::array<std::int32_t, kSlots> cellWeight = MakeCellWeight();

}  // namespace lumovar
