// Reads the game's play/stop texts and names the files they may refer to.
#include "sound/command_text.h"

#include <filesystem>

namespace kodarashi {
namespace {

bool SameWordIgnoringCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i]) return false;
    }
    return true;
}

// Joins with a slash and tidies "." and doubled separators, so "a/./b" and
// "a//b" name the same tune as "a/b". Symlinks are left alone: resolving them
// would cost system calls on the game's thread for no gain.
std::string Normal(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

std::string Join(std::string_view base, std::string_view dir, std::string_view name) {
    std::string joined;
    if (dir.empty() || dir.front() != '/') {
        joined.assign(base);
        joined.push_back('/');
    }
    joined.append(dir);
    joined.push_back('/');
    joined.append(name);
    return Normal(joined);
}

}  // namespace

std::optional<MediaCommand> ParseMediaCommand(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;

    MediaCommand command;
    const std::string_view word = text.substr(0, blank);
    if (SameWordIgnoringCase(word, "play")) {
        command.verb = MediaVerb::kPlay;
    } else if (SameWordIgnoringCase(word, "stop")) {
        command.verb = MediaVerb::kStop;
    } else {
        return std::nullopt;
    }

    const std::string_view file = text.substr(blank + 1);
    const std::size_t slash = file.rfind('\\');
    if (slash == std::string_view::npos) {
        command.name.assign(file);
    } else {
        command.bare = false;
        command.directory.assign(file.substr(0, slash));
        command.name.assign(file.substr(slash + 1));
    }
    if (command.name.empty()) return std::nullopt;
    return command;
}

std::vector<std::string> CandidatePaths(const MediaCommand& command, std::string_view currentDir,
                                        std::string_view programDir) {
    if (!command.bare) return {Join(currentDir, command.directory, command.name)};
    // An absolute bare name is found where it says, as open() would.
    if (command.name.front() == '/') return {Normal(command.name)};
    std::vector<std::string> paths{Join(currentDir, "", command.name)};
    std::string fromProgram = Join(currentDir, programDir, command.name);
    if (fromProgram != paths.front()) paths.push_back(std::move(fromProgram));
    return paths;
}

}  // namespace kodarashi
