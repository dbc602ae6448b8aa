// Finding a place on the island where the player can step back and forth.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "game/game.h"
#include "world/map_cells.h"
#include "world/tiles.h"

namespace bench {

inline bool Passable(const kodarashi::Game& game, int row, int column) {
    return kodarashi::IsPassable(kodarashi::CodeAt(game.State.Map, row, column));
}

inline bool Grass(const kodarashi::Game& game, int row, int column) {
    return kodarashi::CodeAt(game.State.Map, row, column) == "6";
}

// The first plain grass cell (row, 1-based column) with grass to its right: from there "6"
// and "4" walk back and forth, each step redrawing the whole view and nothing else (no
// village, no scroll).
inline std::optional<std::pair<int, int>> WalkableStep(const kodarashi::Game& game) {
    for (int row = 1; row < static_cast<int>(game.State.Map.size()); ++row) {
        const int width = static_cast<int>(game.State.Map[static_cast<std::size_t>(row)].size());
        for (int column = 1; column < width; ++column) {
            if (Grass(game, row, column) && Grass(game, row, column + 1)) return std::pair{row, column};
        }
    }
    return std::nullopt;
}

// Puts the player on the map cell (row, 1-based column).
inline void PlaceAt(kodarashi::Game& game, int row, int column) {
    game.State.PlayerY = static_cast<std::int16_t>(row - 1);
    game.State.PlayerX = static_cast<std::int16_t>(column - 1);
}

}  // namespace bench
