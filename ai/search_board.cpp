#include "ai/search_board.h"

namespace lumovar {

int SearchState::LoadSearchBoard(const Board& board) {
  searchBoard = board;
  firstCount = 0;
  secondCount = 0;
  rootCount = 0;
  // Scores beyond rootCount are never read as moves, but marking them keeps
  // an empty root list reading as "nothing scored".
  rootScores.fill(kNotScored);
  for (Cell c = 0; c < kSlots; ++c) {
    if (board[c] == 1) {
      ++firstCount;
    } else if (board[c] == 2) {
      ++secondCount;
    } else if (board[c] == kEmpty) {
      rootMoves[rootCount++] = c;
    }
  }
  return rootCount;
}

template <int kMover>
int SearchState::Place(Cell cell, FlipBuffer& buffer) {
  constexpr int kOther = 3 - kMover;
  int committed = 0;
  for (int d = 0; d < kDirections; ++d) {
    const std::uint8_t* line = lineTable.Line(cell, d);
    int written = committed;
    bool capture = false;
    for (int i = 0; line[i] != 0; ++i) {
      const Owner o = searchBoard[line[i]];
      if (o == kEmpty) break;
      if (o == kMover) {
        capture = true;
        break;
      }
      buffer[written++] = line[i];
    }
    // A run left open at an empty cell or the edge is overwritten by the
    // next direction.
    if (capture && written > committed) committed = written;
  }
  buffer[committed] = 0;
  if (committed == 0) return 0;

  int turned = committed;
  for (int i = 0; i < committed; ++i) {
    // Two directions sharing their first cell both list it; the second
    // sighting finds it already turned.
    if (searchBoard[buffer[i]] == kMover) {
      --turned;
    } else {
      searchBoard[buffer[i]] = kMover;
    }
  }
  searchBoard[cell] = kMover;
  std::int16_t& moverCount = kMover == 1 ? firstCount : secondCount;
  std::int16_t& otherCount = kOther == 1 ? firstCount : secondCount;
  moverCount = static_cast<std::int16_t>(moverCount + turned + 1);
  otherCount = static_cast<std::int16_t>(otherCount - turned);
  return turned;
}

int SearchState::PlaceForFirst(Cell cell, FlipBuffer& buffer) {
  return Place<1>(cell, buffer);
}

int SearchState::PlaceForSecond(Cell cell, FlipBuffer& buffer) {
  return Place<2>(cell, buffer);
}

int SearchState::CellMobility(Cell cell) const {
  int mask = 0;
  for (int d = 0; d < kDirections && mask != 3; ++d) {
    const std::uint8_t* line = lineTable.Line(cell, d);
    bool seen1 = false, seen2 = false;
    int ones = 0, twos = 0;  // panels met before the first of the other side
    for (int i = 0; line[i] != 0; ++i) {
      const Owner o = searchBoard[line[i]];
      if (o == kEmpty) break;
      if (o == 1) {
        if (!seen2) ++ones;
        seen1 = true;
      } else {
        if (!seen1) ++twos;
        seen2 = true;
      }
    }
    if (seen1 && twos > 0) mask |= 1;
    if (seen2 && ones > 0) mask |= 2;
  }
  return mask;
}

namespace {

// Stable insertion sort of the first n root entries, each move travelling
// with its score; an entry moves ahead only when strictly before the other.
template <typename Before>
void SortRoots(SearchState& s, int n, Before before) {
  for (int i = 1; i < n; ++i) {
    const Cell move = s.rootMoves[i];
    const std::int32_t score = s.rootScores[i];
    int j = i;
    while (j > 0 && before(score, s.rootScores[j - 1])) {
      s.rootMoves[j] = s.rootMoves[j - 1];
      s.rootScores[j] = s.rootScores[j - 1];
      --j;
    }
    s.rootMoves[j] = move;
    s.rootScores[j] = score;
  }
}

}  // namespace

void SortDescending(SearchState& s, int n) {
  SortRoots(s, n, [](std::int32_t a, std::int32_t b) { return a > b; });
}

void SortAscending(SearchState& s, int n) {
  SortRoots(s, n, [](std::int32_t a, std::int32_t b) { return a < b; });
}

int DropUnscored(SearchState& s, int n) {
  SortAscending(s, n);
  // An empty root list (a full board) has nothing scored either.
  if (n == 0 || s.rootScores[0] == kNotScored) return 0;
  while (s.rootScores[n - 1] == kNotScored) --n;
  return n;
}

}  // namespace lumovar
