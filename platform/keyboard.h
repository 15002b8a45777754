// Playing by keys: the keys drive the same pointer as the mouse does. They
// move it to a target (a board cell, a kind-and-level button or a command
// button) and press there, so that the game sees moves, presses and
// releases exactly as from a mouse. The window shell and the page's shell
// translate their own key events into Key and hand them to one KeyPointer.
#pragma once

#include <functional>

#include "board/board.h"

namespace lumovar {

class FormHost;

// What a key asks for, whatever the front end calls it.
enum class Key {
  kLeft,
  kRight,
  kUp,
  kDown,
  kNextGroup,      // Tab
  kPreviousGroup,  // Shift+Tab
  kPress,          // Enter, Space: the left button
  kRightPress,     // Escape: the right button
  kReadState,      // S
  kReadBoard,      // B
};

// The groups that Tab steps through, in order.
enum class KeyGroup { kBoard, kPlayer1, kPlayer2, kCommands };
constexpr int kKeyGroupCount = 4;

// One target: an on-board cell (group kBoard, id the Cell) or a button box
// (id 0..15 as in ButtonBoxes: 0 and 1 the commands, 2 + 7 (p - 1) + k
// player p's button of kind k).
struct KeyTarget {
  KeyGroup group = KeyGroup::kBoard;
  int id = 0;
  bool operator==(const KeyTarget& o) const { return group == o.group && id == o.id; }
  bool operator!=(const KeyTarget& o) const { return !(*this == o); }
};

struct KeyPoint {
  int x, y;
};

// Where a press on the target goes: inside the cell's triangle or the box.
KeyPoint TargetCentre(const KeyTarget& target);
// The target that holds image point (x, y), if any.
bool TargetAt(int x, int y, KeyTarget* target);
// The target an arrow leads to from target: along the row or to the row
// above or below (the nearest cell of that row) on the board, the previous
// or next button in a group of buttons; target itself at an edge.
KeyTarget ArrowFrom(const KeyTarget& target, Key arrow);
// The first target of a group, where Tab lands the first time.
KeyTarget FirstOfGroup(KeyGroup group);

// 1-based row and position in the row of an on-board cell, and the row's
// number of cells.
struct CellPlace {
  int row, position, count;
};
CellPlace PlaceOfCell(Cell cell);

// What the keys did, for a front end that tells it.
enum class KeyOutcome { kNothing, kMoved, kPressed, kReadState, kReadBoard };

class KeyPointer {
 public:
  // answers(x, y): whether the game takes the pointer at image point (x, y)
  // in its current state. A group whose targets it does not take is skipped
  // by Tab. By default every target answers.
  using Answers = std::function<bool(int x, int y)>;
  void SetAnswers(Answers answers) { answers_ = std::move(answers); }

  // A key, acted on through host as the pointer would act. The first key
  // after the mouse moved takes the pointer up where it was: on its target
  // if it was on one, else where the keys left it.
  KeyOutcome Press(Key key, FormHost& host);
  // The mouse (or a finger) moved to image point (x, y): it has the pointer
  // now, and the focus mark hides.
  void PointerMoved(int x, int y);

  const KeyTarget& target() const { return target_; }
  // Whether the focus mark shows (only after a key).
  bool shown() const { return shown_; }
  // Counts every change of what the mark shows, for a shell that redraws it.
  unsigned changes() const { return changes_; }

 private:
  bool GroupAnswers(KeyGroup group) const;
  void MoveTo(const KeyTarget& target, FormHost& host);

  Answers answers_;
  KeyTarget target_{KeyGroup::kBoard, 104};
  // Where the keys left each group, for Tab to return to.
  KeyTarget last_[kKeyGroupCount] = {{KeyGroup::kBoard, 104}, {KeyGroup::kPlayer1, 2},
                                     {KeyGroup::kPlayer2, 9}, {KeyGroup::kCommands, 0}};
  bool shown_ = false;
  bool pointerKnown_ = false;
  int pointerX_ = 0, pointerY_ = 0;
  unsigned changes_ = 0;
};

}  // namespace lumovar
