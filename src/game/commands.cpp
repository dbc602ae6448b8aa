// Builds the media command texts and records each one sent.
#include "game/commands.h"

#include <string>

namespace kodarashi {

namespace {

std::string WithDirectory(const Game& game, std::string_view word) {
    std::string command(word);
    command += game.ProgramDir;
    command += '\\';
    command += game.State.CurrentTune;
    return command;
}

}  // namespace

void SendMciCommand(Game& game, std::string command) {
    game.State.MciCommand = std::move(command);
    // Sends the stored copy, as command has been moved from by now; a failure code is kept as text
    // and stops nothing.
    const std::uint32_t result = game.mci.SendString(game.State.MciCommand);
    game.State.MciResult = std::to_string(result);
}

void PlayMusic(Game& game, std::string_view tune) {
    game.State.CurrentTune = tune;
    SendMciCommand(game, WithDirectory(game, "play "));
}

void StopMusic(Game& game, std::string_view word, std::string_view tune) {
    game.State.CurrentTune = tune;
    SendMciCommand(game, WithDirectory(game, word));
}

// Names whatever tune the last play or stop set; before any, the text ends at the backslash.
void StopCurrentTune(Game& game) { SendMciCommand(game, WithDirectory(game, "stop ")); }

void PlayBareTune(Game& game, std::string_view tune) {
    game.State.CurrentTune = tune;
    SendMciCommand(game, "play " + game.State.CurrentTune);
}

void StopBareTune(Game& game, std::string_view tune) {
    game.State.CurrentTune = tune;
    SendMciCommand(game, "stop " + game.State.CurrentTune);
}

}  // namespace kodarashi
