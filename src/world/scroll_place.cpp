// Draws cells until one is grass, then writes the scroll there.
#include "world/scroll_place.h"

#include <cmath>

#include "world/map_cells.h"

namespace kodarashi {

void Scroll_Place(MapLines& map, Random& random) {
    const double width = static_cast<double>(map[1].size());
    for (;;) {
        // Reseeding before every attempt, not once, is how the draw has always been made.
        random.Randomize(random.Timer());
        const auto column = static_cast<std::int16_t>(std::floor(random.Rnd() * width) + 1);
        const auto row = static_cast<std::int16_t>(std::floor(random.Rnd() * 35) + 1);
        if (CodeAt(map, row, column) == "6") {
            map[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)] = 'N';
            return;
        }
    }
}

}  // namespace kodarashi
