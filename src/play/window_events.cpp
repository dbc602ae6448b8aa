// Load, redraw and close of the game window; load and click of the title window.
#include "play/window_events.h"

#include "game/commands.h"
#include "game/controls.h"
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
    SetTimerEnabled(game, GameTimer::kTimer2, false);
    TakeFocus(game);
}

void Form_Unload(Game& game) { StopCurrentTune(game); }

void Form_Terminate(Game& game) { StopCurrentTune(game); }

}  // namespace frm_main

namespace frm_splash {

void Form_Load(Game& game) { PlayBareTune(game, kTitleTune); }

void StopTitleTune(Game& game) { StopBareTune(game, kTitleTune); }

void Form_Click(Game& game, Windows& windows) {
    StopTitleTune(game);
    windows.Hide(Window::kFrmSplash);
    windows.Load(Window::kFrmMain);
    frm_main::Form_Load(game);
    windows.Show(Window::kFrmMain);
    windows.Unload(Window::kFrmSplash);
}

}  // namespace frm_splash

}  // namespace kodarashi
