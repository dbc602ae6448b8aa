// The rule side of the two windows' event handlers: what each does to the game's data.
#pragma once

#include "game/game.h"
#include "game/tunes.h"

namespace kodarashi {

namespace frm_main {
void Form_Load(Game& game);
void Timer2_Timer(Game& game);
void Form_Unload(Game& game);
void Form_Terminate(Game& game);
}  // namespace frm_main

namespace frm_splash {
void Form_Load(Game& game);
// The first step of the click: the title tune stops before the game window loads.
void StopTitleTune(Game& game);
// The click: the title tune stops, the title hides, the game window loads (the world theme, the
// first game) and shows, and the title unloads.
void Form_Click(Game& game, Windows& windows);
}  // namespace frm_splash

}  // namespace kodarashi
