// The message log every part of the game writes to: the text of TxtText and its caret.
#pragma once

#include <string_view>

#include "game/game.h"

namespace kodarashi {

// Adds the line and a line break at the end of the log and shows the end.
void AppendLog(Game& game, std::string_view line);

// The log's two primitive changes: replace the whole text, or add to its end. Like
// assigning a text box's text, either puts the caret back at the start.
void SetLogText(Game& game, std::string_view text);
void AddToLogText(Game& game, std::string_view text);
void ShowLogEnd(Game& game);

}  // namespace kodarashi
