// The game window's controls changed by the rules.
#include "game/controls.h"

#include <utility>

namespace kodarashi {

void SetCaption(Game& game, Caption label, std::string caption) {
    std::string& held = label == Caption::kLblEquip ? game.Controls.LblEquip : game.Controls.LblTime;
    held = std::move(caption);
    // The text comes from held, as the move has left caption unspecified.
    game.Front->SetCaption(label, held);
}

void SetTimerEnabled(Game& game, GameTimer timer, bool enabled) {
    bool& held = timer == GameTimer::kTimer1 ? game.Controls.Timer1Enabled : game.Controls.Timer2Enabled;
    // A timer already in the wanted state stops here, so the front end hears only of changes.
    if (held == enabled) return;
    held = enabled;
    game.Front->EnableTimer(timer, enabled);
}

void PaintSquare(Game& game, int dx, int dy, Picture picture) {
    // ViewIndex must give a slot within View: the cast would turn a negative one into a huge
    // index.
    game.Controls.View[static_cast<std::size_t>(ViewIndex(dx, dy))] = picture;
    game.Front->PaintSquare(dx, dy, picture);
}

void ShowGameWindow(Game& game) {
    if (game.Controls.Visible) return;
    // Set before the call, so a nested ShowGameWindow returns at once.
    game.Controls.Visible = true;
    game.Front->ShowWindow();
}

void TakeFocus(Game& game) { game.Front->TakeFocus(); }

}  // namespace kodarashi
