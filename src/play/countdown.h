// The seconds-left countdown and the defeat when it runs out.
#pragma once

#include "game/game.h"

namespace kodarashi {

void Timer1_Timer(Game& game);
void Lose(Game& game);

}  // namespace kodarashi
