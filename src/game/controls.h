// The game window's controls changed by the rules: each change is kept in the controls' data and
// told to the front end, which shows it.
#pragma once

#include <string>

#include "game/game.h"

namespace kodarashi {

void SetCaption(Game& game, Caption label, std::string caption);
void SetTimerEnabled(Game& game, GameTimer timer, bool enabled);
// Paints the view's square at offsets (dx, dy) from the player's.
void PaintSquare(Game& game, int dx, int dy, Picture picture);
void ShowGameWindow(Game& game);
void TakeFocus(Game& game);

}  // namespace kodarashi
