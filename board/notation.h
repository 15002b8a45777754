// Position notation: 108 characters '0', '1' or '2', one per on-board cell in
// increasing cell number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/board.h"

namespace lumovar {

// Empty optional for a wrong length or any other character.
std::optional<Board> ParsePosition(std::string_view text);

std::string FormatPosition(const Board& board);

}  // namespace lumovar
