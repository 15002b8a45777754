// The game's own rules, applied to a board passed in.
#pragma once

#include <array>

#include "board/board.h"

namespace lumovar {

// Placed cell, turned cells in turning order, then -1. At most 36 panels turn,
// so 229 cells and the end marker leave plenty of room.
constexpr int kFlipListSize = 230;
using FlipList = std::array<Cell, kFlipListSize>;

// The record of the last placement made through PlaceAndFlip's default.
extern FlipList flipList;

// The player (1 or 2) who would turn panels along one direction by placing at
// cell, or 0. The cell itself is not looked at.
int ScanDirection(Cell cell, int direction, const Board& board);

// Bit 1: player 1 may place at cell; bit 2: player 2 may. Emptiness is the
// caller's to check.
int LegalMaskAt(Cell cell, const Board& board);

// Or of LegalMaskAt over every empty cell; 0 when nobody can place.
int LegalMovers(const Board& board);

// Places player's panel at cell (empty, legal for player), turns every
// bracketed run and records what it did in record.
const FlipList& PlaceAndFlip(Cell cell, int player, Board& board,
                             FlipList& record = flipList);

}  // namespace lumovar
