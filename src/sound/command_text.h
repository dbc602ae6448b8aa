// Reads the game's play/stop texts and names the files they may refer to.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kodarashi {

enum class MediaVerb { kPlay, kStop };

struct MediaCommand {
    MediaVerb verb = MediaVerb::kPlay;
    // Everything before the last backslash, verbatim (earlier backslashes are
    // part of a Linux directory name). Empty for a bare name.
    std::string directory;
    std::string name;  // after the last backslash, verbatim
    bool bare = true;  // the text held no backslash at all

    bool operator==(const MediaCommand&) const = default;
};

// "<word> <file>": the word is "play" or "stop" in any case, then exactly one
// blank; the rest is the file verbatim. Nothing else is accepted: no quoting,
// no flags, no empty file name and no NUL byte (it would cut the name short
// when handed to the system).
std::optional<MediaCommand> ParseMediaCommand(std::string_view text);

// The absolute, lexically normalised paths the command's file is looked for
// at, in order: "dir\name" gives dir/name alone; a bare name gives
// currentDir/name, then programDir/name (an absolute bare name gives itself).
// A relative directory counts from currentDir. These strings are also the
// tunes' identities.
std::vector<std::string> CandidatePaths(const MediaCommand& command, std::string_view currentDir,
                                        std::string_view programDir);

}  // namespace kodarashi
