// The web edition's media layer: parse, check the tune file, hand it to the page.
#include "web/web_mci.h"

#include <optional>
#include <utility>

#include "sound/command_text.h"
#include "sound/midi_file_check.h"

namespace kodarashi {

WebMci::WebMci(TunePlayer& player, std::string currentDir, std::string programDir, TuneReader read)
    : player_(player),
      currentDir_(std::move(currentDir)),
      programDir_(std::move(programDir)),
      read_(read ? std::move(read) : [](const std::string& path) { return ReadTuneFile(path); }) {}

std::uint32_t WebMci::SendString(std::string_view text) {
    const std::optional<MediaCommand> command = ParseMediaCommand(text);
    if (!command) return kMciUnknownCommand;
    std::vector<std::string> paths = CandidatePaths(*command, currentDir_, programDir_);

    if (command->verb == MediaVerb::kStop) {
        if (!noSound_) player_.Stop(paths);
        return kMciOk;
    }
    if (noSound_) return kMciNoSoundOutput;
    for (const std::string& path : paths) {
        const TuneFile file = read_(path);
        if (file.status == TuneFileStatus::kMissing) continue;
        if (file.status != TuneFileStatus::kOk) return kMciNotMidi;
        player_.Play(path, file.bytes);
        return kMciOk;
    }
    return kMciFileNotFound;
}

}  // namespace kodarashi
