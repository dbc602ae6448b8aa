// Starting a game: the story, the villagers' hints and Init_Game.
#pragma once

#include <array>
#include <string_view>

#include "game/game.h"

namespace kodarashi {

// "venute" is spelled so on purpose: the game's text as it stands. Do not correct it.
inline constexpr std::string_view kStoryLine1 = "Your Sensei has become ill. You must venute out to find the sacred";
inline constexpr std::string_view kStoryLine2 = "Kodarashi. Hurry, or else your Sensei may die!";

extern const std::array<std::string_view, 10> kHintTexts;

void Init_Game(Game& game);

}  // namespace kodarashi
