// Hiding the scroll on a random grass cell of the map at the start of a game.
#pragma once

#include "world/map_cells.h"
#include "world/random.h"

namespace kodarashi {

void Scroll_Place(MapLines& map, Random& random);

}  // namespace kodarashi
