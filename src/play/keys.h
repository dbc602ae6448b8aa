// The game window's key handler: moves, new game, talk, and the village check.
#pragma once

#include <cstdint>

#include "game/game.h"

namespace kodarashi {

void Form_KeyPress(Game& game, std::int16_t KeyAscii);

}  // namespace kodarashi
