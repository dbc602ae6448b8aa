// One tick lowers the seconds-left caption; below zero the game is lost.
#include "play/countdown.h"

#include <charconv>
#include <string>

#include "game/commands.h"
#include "game/controls.h"
#include "game/log.h"
#include "game/tunes.h"

namespace kodarashi {

namespace {

// The caption is the countdown's only store; it always holds a whole number.
long CaptionValue(const std::string& caption) {
    long value = 0;
    std::from_chars(caption.data(), caption.data() + caption.size(), value);
    return value;
}

}  // namespace

void Timer1_Timer(Game& game) {
    SetCaption(game, Caption::kLblTime, std::to_string(CaptionValue(game.Controls.LblTime) - 1));
    if (CaptionValue(game.Controls.LblTime) < 0) Lose(game);
}

void Lose(Game& game) {
    SetTimerEnabled(game, GameTimer::kTimer1, false);
    StopMusic(game, "Stop ", kWorldTune);
    PlayMusic(game, kDefeatTune);
    AppendLog(game, "You: Oh no! I am too late! I have failed.");
    AppendLog(game, "You: My only hope is through Seppuku!");
}

}  // namespace kodarashi
