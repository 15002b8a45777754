/*
 * Replays the painting of start-up and then of a new game in order. The backdrop goes first
 * because it covers everything, and the later counter calls paint over the initial zeros.
 */
#include "screen/tests/first_screen.h"

namespace lumovar {

void DrawFirstScreen(Screen& screen) {
  screen.DrawBackdrop();
  screen.DrawRestLabel();
  for (int i = 0; i < 3; ++i) screen.DrawCounter(i, 0);
  screen.DrawTurnMarker(1);
  screen.ClearMessages();
  screen.DrawButtonLabels(4);
  screen.DrawPlayerKind(1, 0);
  screen.DrawPlayerKind(2, 1);

  for (Cell c = 0; c < kSlots; ++c)
    if (kStartPosition[c] >= 0) screen.DrawCell(c, kStartPosition[c]);
  screen.DrawCounter(0, 102);
  screen.DrawCounter(1, 3);
  screen.DrawCounter(2, 3);
  screen.DrawTurnMarker(1);
  screen.DrawPlayerSelect(0, 1);
}

}  // namespace lumovar
