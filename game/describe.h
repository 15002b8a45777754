// The game in words, for a player who cannot see it: what lies under the
// keys, the state of the game, the board, and each placement as it is made.
// Everything comes from the form's fields and the rules, never from the
// picture.
#pragma once

#include <string>

#include "game/kov_main.h"
#include "platform/keyboard.h"

namespace lumovar {

// A cell: its place, whose panel is there, and while a human is to move
// whether the mover may place there and how many panels that would turn.
// A button: its caption, and for a kind-and-level button whether it is
// selected.
std::string DescribeTarget(const TfrmKovMain& form, const KeyTarget& target);
// Whose turn it is (or the setup, the prompt, the result), the three
// counters and the last placement.
std::string DescribeState(const TfrmKovMain& form);
// The board row by row: runs of empty cells and each row's panels, with the
// places where a human mover may place.
std::string DescribeBoard(const TfrmKovMain& form);

// Tells each placement once, when it is made.
class PlacementNews {
 public:
  // The placement made since the last call, in words, or "" when none was
  // (the first call only takes note of the game as it is).
  std::string Next(const TfrmKovMain& form);

 private:
  int seenEmpty_ = -1;
};

}  // namespace lumovar
