// Draws cells until one is grass, then writes the scroll there.
#include "world/scroll_place.h"

#include <cmath>

#include "world/map_cells.h"

namespace kodarashi {

void Scroll_Place(Game& game) {
    auto& map = game.State.Map;
    const double width = static_cast<double>(map[1].size());
    for (;;) {
        // Reseeding before every attempt, not once, is how the draw has always been made.
        game.random.Randomize(game.random.Timer());
        const auto column = static_cast<std::int16_t>(std::floor(game.random.Rnd() * width) + 1);
        const auto row = static_cast<std::int16_t>(std::floor(game.random.Rnd() * 35) + 1);
        if (CodeAt(map, row, column) == "6") {
            map[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)] = 'N';
            return;
        }
    }
}

}  // namespace kodarashi
