// The play and stop command texts the game sends, and the music fields they update.
#pragma once

#include <string_view>

#include "game/game.h"

namespace kodarashi {

// Sends the command, then keeps it and its result code in the state.
void SendMciCommand(Game& game, std::string command);

// "play <dir>\<tune>"; remembers the tune as the current one.
void PlayMusic(Game& game, std::string_view tune);
// word is "stop " or "Stop "; remembers the tune as the current one.
void StopMusic(Game& game, std::string_view word, std::string_view tune);
// "stop <dir>\<current tune>", leaving the current tune as it is.
void StopCurrentTune(Game& game);
// The title tune is named without a directory: "play kungfu.mid", "stop kungfu.mid".
void PlayBareTune(Game& game, std::string_view tune);
void StopBareTune(Game& game, std::string_view tune);

}  // namespace kodarashi
