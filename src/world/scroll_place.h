// Hiding the scroll on a random grass cell at the start of a game.
#pragma once

#include "shell/game.h"

namespace kodarashi {

void Scroll_Place(Game& game);

}  // namespace kodarashi
