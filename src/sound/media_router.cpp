// The game's media commands routed to a tune player.
#include "sound/media_router.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "sound/command_text.h"

namespace kodarashi {

std::string WorkingDirectory() {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::current_path(error);
    return error ? std::string(".") : dir.string();
}

MediaRouter::MediaRouter(TunePlayer& player, std::string programDir, TuneReader read,
                         std::function<std::string()> currentDir)
    : player_(&player),
      currentDir_(currentDir ? std::move(currentDir) : &WorkingDirectory),
      programDir_(std::move(programDir)),
      read_(read ? std::move(read) : [](const std::string& path) { return ReadTuneFile(path); }) {}

std::uint32_t MediaRouter::SendString(std::string_view text) {
    const std::optional<MediaCommand> command = ParseMediaCommand(text);
    if (!command) return kMciUnknownCommand;
    // Read before the play is handed over: a player that opens its output for this play reports
    // what it had when the game asked.
    const SoundOutput output = player_->Output();
    if (command->verb == MediaVerb::kPlay && output == SoundOutput::kNone) return kMciNoSoundOutput;
    const std::vector<std::string> paths = CandidatePaths(*command, currentDir_(), programDir_);

    if (command->verb == MediaVerb::kStop) {
        if (output != SoundOutput::kNone) player_->Stop(paths);
        return kMciOk;
    }
    for (const std::string& path : paths) {
        const TuneFile file = read_(path);
        if (file.status == TuneFileStatus::kMissing) continue;
        if (file.status != TuneFileStatus::kOk) return kMciNotMidi;
        player_->Play(path, file.bytes);
        return output == SoundOutput::kAbsent ? kMciNoSoundOutput : kMciOk;
    }
    return kMciFileNotFound;
}

}  // namespace kodarashi
