#include "platform/keyboard.h"

#include <algorithm>

#include "platform/host.h"
#include "screen/hit_test.h"
#include "screen/layout.h"

namespace lumovar {

namespace {

int RowOf(Cell cell) { return cell / kColumns; }
int ColumnOf(Cell cell) { return cell % kColumns; }

// The first and last on-board columns of a row (every row of the star is one
// unbroken run).
void RowSpan(int row, int* first, int* last) {
  *first = kColumns;
  *last = -1;
  for (int c = 0; c < kColumns; ++c) {
    if (!IsOnBoard(row * kColumns + c)) continue;
    *first = std::min(*first, c);
    *last = std::max(*last, c);
  }
}

KeyGroup GroupOfBox(int box) {
  if (box < 2) return KeyGroup::kCommands;
  return box < 9 ? KeyGroup::kPlayer1 : KeyGroup::kPlayer2;
}

// The boxes of a group of buttons, first and last.
void BoxesOf(KeyGroup group, int* first, int* last) {
  switch (group) {
    case KeyGroup::kPlayer1: *first = 2; *last = 8; break;
    case KeyGroup::kPlayer2: *first = 9; *last = 15; break;
    default: *first = 0; *last = 1; break;
  }
}

}  // namespace

KeyPoint TargetCentre(const KeyTarget& target) {
  if (target.group == KeyGroup::kBoard) {
    const int x = kCellOriginX + kCellHalfWidth * ColumnOf(target.id);
    const int top = kCellOriginY + kCellHeight * RowOf(target.id);
    // Two thirds of the way from the apex to the base: the triangle's centre.
    return (target.id & 1) ? KeyPoint{x, top + 26} : KeyPoint{x, top + 13};
  }
  const ButtonBox& b = ButtonBoxes()[target.id];
  return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
}

bool TargetAt(int x, int y, KeyTarget* target) {
  if (x < kBoardHalfWidth) {
    const Cell cell = CellAtPoint(x, y);
    if (!IsOnBoard(cell)) return false;
    *target = {KeyGroup::kBoard, cell};
    return true;
  }
  const auto& boxes = ButtonBoxes();
  for (int i = 0; i < kButtonBoxCount; ++i) {
    const ButtonBox& b = boxes[i];
    if (b.left <= x && x < b.right && b.top <= y && y < b.bottom) {
      *target = {GroupOfBox(i), i};
      return true;
    }
  }
  return false;
}

KeyTarget ArrowFrom(const KeyTarget& target, Key arrow) {
  if (target.group != KeyGroup::kBoard) {
    int first, last;
    BoxesOf(target.group, &first, &last);
    const bool back = arrow == Key::kLeft || arrow == Key::kUp;
    const int id = std::clamp(target.id + (back ? -1 : 1), first, last);
    return {target.group, id};
  }
  const int row = RowOf(target.id), column = ColumnOf(target.id);
  int first, last;
  switch (arrow) {
    case Key::kLeft:
    case Key::kRight: {
      RowSpan(row, &first, &last);
      const int c = std::clamp(column + (arrow == Key::kLeft ? -1 : 1), first, last);
      return {KeyGroup::kBoard, row * kColumns + c};
    }
    case Key::kUp:
    case Key::kDown: {
      const int r = row + (arrow == Key::kUp ? -1 : 1);
      if (r < 0 || r >= kRows) return target;
      // The same column where the row has it, else the row's nearest cell.
      RowSpan(r, &first, &last);
      return {KeyGroup::kBoard, r * kColumns + std::clamp(column, first, last)};
    }
    default:
      return target;
  }
}

KeyTarget FirstOfGroup(KeyGroup group) {
  switch (group) {
    case KeyGroup::kBoard: return {group, 104};  // the middle of the board
    case KeyGroup::kPlayer1: return {group, 2};
    case KeyGroup::kPlayer2: return {group, 9};
    default: return {group, 0};
  }
}

CellPlace PlaceOfCell(Cell cell) {
  const int row = RowOf(cell);
  int first, last;
  RowSpan(row, &first, &last);
  return {row + 1, ColumnOf(cell) - first + 1, last - first + 1};
}

bool KeyPointer::GroupAnswers(KeyGroup group) const {
  if (!answers_) return true;
  const KeyPoint p = TargetCentre(FirstOfGroup(group));
  return answers_(p.x, p.y);
}

void KeyPointer::MoveTo(const KeyTarget& target, FormHost& host) {
  if (target != target_ || !shown_) ++changes_;
  target_ = target;
  last_[static_cast<int>(target.group)] = target;
  shown_ = true;
  const KeyPoint p = TargetCentre(target);
  host.MouseMove(p.x, p.y);
}

void KeyPointer::PointerMoved(int x, int y) {
  pointerKnown_ = true;
  pointerX_ = x;
  pointerY_ = y;
  if (shown_) ++changes_;
  shown_ = false;
}

KeyOutcome KeyPointer::Press(Key key, FormHost& host) {
  if (key == Key::kReadState) return KeyOutcome::kReadState;
  if (key == Key::kReadBoard) return KeyOutcome::kReadBoard;
  // Taking the pointer up from the mouse: from its target, if it is on one.
  KeyTarget from = target_;
  if (!shown_ && pointerKnown_) TargetAt(pointerX_, pointerY_, &from);
  switch (key) {
    case Key::kLeft:
    case Key::kRight:
    case Key::kUp:
    case Key::kDown:
      MoveTo(ArrowFrom(from, key), host);
      return KeyOutcome::kMoved;
    case Key::kNextGroup:
    case Key::kPreviousGroup: {
      const int step = key == Key::kNextGroup ? 1 : kKeyGroupCount - 1;
      int g = static_cast<int>(from.group);
      // The board always answers, so the walk ends.
      do {
        g = (g + step) % kKeyGroupCount;
      } while (!GroupAnswers(static_cast<KeyGroup>(g)));
      MoveTo(last_[g], host);
      return KeyOutcome::kMoved;
    }
    case Key::kPress:
    case Key::kRightPress: {
      // A move to the target first, so that the game's hover code is the
      // target's, then the press and its release there.
      MoveTo(from, host);
      const KeyPoint p = TargetCentre(from);
      const MouseButton button = key == Key::kPress ? MouseButton::mbLeft : MouseButton::mbRight;
      host.MouseDown(button, p.x, p.y);
      host.MouseUp(button, p.x, p.y);
      return KeyOutcome::kPressed;
    }
    default:
      return KeyOutcome::kNothing;
  }
}

}  // namespace lumovar
