// Appending to the message log without ever rebuilding its text.
#include "game/log.h"

#include <string>

namespace kodarashi {

void SetLogText(Game& game, std::string_view text) {
    game.Controls.TxtText.assign(text);
    game.Controls.TxtSelStart = 0;
    ++game.Controls.TxtTextReplaced;
}

void AddToLogText(Game& game, std::string_view text) {
    game.Controls.TxtText.append(text);
    game.Controls.TxtSelStart = 0;
}

void ShowLogEnd(Game& game) { game.Controls.TxtSelStart = game.Controls.TxtText.size(); }

void AppendLog(Game& game, std::string_view line) {
    std::string piece(line);
    piece += game.State.NewLine;
    AddToLogText(game, piece);
    ShowLogEnd(game);
}

}  // namespace kodarashi
