// Load, redraw and close of the game window; load and click of the title window.
#include "play/window_events.h"

#include "game/commands.h"
#include "play/new_game.h"
#include "play/view.h"

namespace kodarashi {

namespace frm_main {

void Form_Load(Game& game) {
    PlayMusic(game, kWorldTune);
    Init_Game(game);
}

void Timer2_Timer(Game& game) {
    Draw_Position(game);
    game.Controls.Timer2Enabled = false;
    game.Controls.FocusWanted = true;
}

void Form_Unload(Game& game) { StopCurrentTune(game); }

void Form_Terminate(Game& game) { StopCurrentTune(game); }

}  // namespace frm_main

namespace frm_splash {

void Form_Load(Game& game) { PlayBareTune(game, kTitleTune); }

void StopTitleTune(Game& game) { StopBareTune(game, kTitleTune); }

}  // namespace frm_splash

}  // namespace kodarashi
