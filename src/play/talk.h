// Talking to whoever stands directly north of the player.
#pragma once

#include "game/game.h"

namespace kodarashi {

inline constexpr std::string_view kGreeting = "You: Konnichiwa! Do you know where I can find the Sacred Scroll?";
// "speak! to", the mark inside, on purpose: the game's text as it stands. Do not correct it.
inline constexpr std::string_view kNobodyThere = "Nobody is there to speak! to";

void Talk_To_Others(Game& game);

}  // namespace kodarashi
