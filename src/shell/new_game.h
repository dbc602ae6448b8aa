// Starting a game, and the message log every part of the game writes to.
#pragma once

#include <array>
#include <string_view>

#include "shell/game.h"

namespace kodarashi {

inline constexpr std::string_view kStoryLine1 = "Your Sensei has become ill. You must venute out to find the sacred";
inline constexpr std::string_view kStoryLine2 = "Kodarashi. Hurry, or else your Sensei may die!";

extern const std::array<std::string_view, 10> kHintTexts;

void Init_Game(Game& game);

// Adds the line and a line break at the end of the log and shows the end.
void AppendLog(Game& game, std::string_view line);

// The log's two primitive changes: replace the whole text, or add to its end. Like
// assigning a text box's text, either puts the caret back at the start.
void SetLogText(Game& game, std::string_view text);
void AddToLogText(Game& game, std::string_view text);
void ShowLogEnd(Game& game);

}  // namespace kodarashi
