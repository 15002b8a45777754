// Positional weights and score constants of the evaluation, shared by every
// search engine.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

#include "board/board.h"

namespace lumovar {

// Bonus added to the panel difference of a won game.
constexpr int kWinBonus = 100000;
// TerminalScore's answer for a game that goes on.
constexpr int kNotTerminal = INT32_MAX;

// Phase weights: opening and middle game, and later.
constexpr int kEarlyMobilityWeight = 5;
constexpr int kEarlyDiscWeight = -10;
constexpr int kLateMobilityWeight = 10;
constexpr int kLateDiscWeight = -5;

// Each tip paired with its only on-board neighbour.
constexpr std::array<Cell, 6> tipCells = kTipCells;
constexpr std::array<Cell, 6> tipNeighbours = kTipNeighbours;

// Positional weight by cell; 0 off board. The tips weigh 600 and their
// neighbours 0, the only on-board cells without weight.
extern const std::array<std::int32_t, kSlots> cellWeight;

}  // namespace lumovar
