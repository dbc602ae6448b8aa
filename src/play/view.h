// Painting the 7x7 view around the player, and picking up the scroll.
#pragma once

#include "game/game.h"

namespace kodarashi {

void Draw_Position(Game& game);
// Paints open sea on the view cell being drawn (ViewDX, ViewDY).
void Blue(Game& game);

}  // namespace kodarashi
