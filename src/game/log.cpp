// Appending to the message log without ever rebuilding its text.
#include "game/log.h"

#include <string>

namespace kodarashi {
namespace {

// What a replaced log may keep of its old buffer: a game's worth of lines.
constexpr std::size_t kKeptCapacity = std::size_t{64} * 1024;

}  // namespace

void SetLogText(Game& game, std::string_view text) {
    std::string& log = game.Controls.TxtText;
    // The log has no length limit, so a new game's short text must not keep the buffer that
    // held a long one: that would be megabytes kept for the rest of the run.
    if (log.capacity() > 2 * text.size() + kKeptCapacity) {
        std::string(text).swap(log);
    } else {
        log.assign(text);
    }
    game.Controls.TxtSelStart = 0;
    game.Front->SetLogText(text);
}

void AddToLogText(Game& game, std::string_view text) {
    game.Controls.TxtText.append(text);
    game.Controls.TxtSelStart = 0;
    game.Front->AddToLogText(text);
}

void ShowLogEnd(Game& game) {
    game.Controls.TxtSelStart = game.Controls.TxtText.size();
    game.Front->PutLogCaret(true);
}

void AppendLog(Game& game, std::string_view line) {
    std::string piece(line);
    piece += game.State.NewLine;
    AddToLogText(game, piece);
    ShowLogEnd(game);
}

}  // namespace kodarashi
