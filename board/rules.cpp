/*
 * Decides who may place where and carries placements out. Legality and turning both rest on
 * ScanDirection, which walks a single line and reports who would close it.
 */
#include "board/rules.h"

namespace lumovar {

FlipList flipList{};

int ScanDirection(Cell cell, int direction, const Board& board) {
  Cell next = StepFrom(cell, direction);
  Owner first = board[next];
  // Empty is 0 and off board is -1, so this one test catches both.
  if (first <= kEmpty) return 0;
  const int candidate = Opponent(first);
  // The off-board frame ends every line within 16 cells.
  for (;;) {
    next = StepFrom(next, direction);
    Owner o = board[next];
    if (o <= kEmpty) return 0;
    if (o == candidate) return candidate;
  }
}

int LegalMaskAt(Cell cell, const Board& board) {
  int mask = 0;
  // Players 1 and 2 are separate bits, so a cell open to both gives 3.
  for (int d = 0; d < kDirections; ++d) mask |= ScanDirection(cell, d, board);
  return mask;
}

int LegalMovers(const Board& board) {
  int mask = 0;
  for (Cell c = 0; c < kSlots; ++c) {
    if (board[c] != kEmpty) continue;
    mask |= LegalMaskAt(c, board);
    if (mask == 3) break;
  }
  return mask;
}

const FlipList& PlaceAndFlip(Cell cell, int player, Board& board,
                             FlipList& record) {
  bool brackets[kDirections];
  // All directions are judged before the board changes. From 102, directions 2 and 3 share cell
  // 103; once direction 2 had turned it, a scan in direction 3 would no longer find an opponent's
  // run there.
  for (int d = 0; d < kDirections; ++d)
    brackets[d] = ScanDirection(cell, d, board) == player;

  const int opponent = Opponent(player);
  board[cell] = player;
  int n = 0;
  record[n++] = cell;
  for (int d = 0; d < kDirections; ++d) {
    if (!brackets[d]) continue;
    Cell next = cell;
    for (int step = 1; step <= kLongestLine; ++step) {
      next = StepFrom(next, d);
      if (board[next] == opponent) {
        board[next] = player;
        record[n++] = next;
      } else if (board[next] == player && step == 1) {
        // The first cell shared with an earlier direction, already turned.
        continue;
      } else {
        break;
      }
    }
  }
  record[n] = kNoCell;
  return record;
}

}  // namespace lumovar
