// The tunes the page fetched, kept in memory under the paths the game's commands name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sound/midi_file_check.h"

namespace kodarashi {

// Answers as ReadTuneFile would over a file system holding just these files (and the folders on
// their paths), without one: the module then carries no file system, which would take most of
// its start-up. Paths are absolute and normal, as CandidatePaths gives them.
class TuneShelf {
public:
    void Put(const std::string& path, std::vector<unsigned char> bytes);
    TuneFile Read(const std::string& path) const;

private:
    std::map<std::string, std::vector<unsigned char>> files_;
};

}  // namespace kodarashi
