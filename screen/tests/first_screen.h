// The first screen as start-up paints it, for tests and benchmarks.
#pragma once

#include "screen/screen.h"

namespace lumovar {

// Start-up's drawing (backdrop, labels, counters, turn marker, captions,
// kinds), then a new game's: every on-board cell with its starting owner,
// counters 102/3/3, the turn marker and the selection panel with player 1
// human and player 2 the computer at level 0.
void DrawFirstScreen(Screen& screen);

}  // namespace lumovar
