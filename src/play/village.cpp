// The village visit, with or without the scroll.
#include "play/village.h"

#include "game/commands.h"
#include "game/controls.h"
#include "game/log.h"
#include "game/tunes.h"

namespace kodarashi {

// HasScroll is -1 once Draw_Position has found the player on an "N" cell; until then a visit only
// adds to the log and the countdown runs on.
void At_Village(Game& game) {
    if (game.State.HasScroll == -1) {
        AppendLog(game, "You: Master I have found the Sacred Scroll!");
        AppendLog(game, "Sensei: Good work! You are truly a worthy Samurai!");
        StopMusic(game, "Stop ", kWorldTune);
        // Without this the countdown could still reach Lose after the victory.
        SetTimerEnabled(game, GameTimer::kTimer1, false);
        PlayMusic(game, kVictoryTune);
    } else {
        AppendLog(game, "Sensei: Have you found the scroll yet?");
        AppendLog(game, "You: Not yet, this is a difficult task.");
    }
}

}  // namespace kodarashi
