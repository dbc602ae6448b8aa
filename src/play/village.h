// The Sensei at the village: a question, or the victory when the scroll is carried.
#pragma once

#include "game/game.h"

namespace kodarashi {

void At_Village(Game& game);

}  // namespace kodarashi
