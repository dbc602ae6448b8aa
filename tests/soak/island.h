// The island as the soaks read it, written out here rather than taken from the game's tile
// table, so that a fault in the table shows as a broken invariant instead of being followed.
#pragma once

#include <string>

#include "game/game_state.h"

namespace kodarashi::soak {

// Grass, bridge, village and the scroll; the rest blocks the way.
inline bool Walkable(char code) { return code == '6' || code == '3' || code == 'U' || code == 'N'; }

// The code at (row, column), the column 1-based; '\0' off the island's 36 rows.
inline char CellAt(const GameState& state, int row, int column) {
    if (row < 0 || row >= 36 || column < 1) return '\0';
    const std::string& text = state.Map[static_cast<std::size_t>(row)];
    return column <= static_cast<int>(text.size()) ? text[static_cast<std::size_t>(column - 1)] : '\0';
}

}  // namespace kodarashi::soak
