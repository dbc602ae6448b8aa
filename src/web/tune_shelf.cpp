// The page's tunes in memory, read as files.
#include "web/tune_shelf.h"

#include <utility>

namespace kodarashi {

void TuneShelf::Put(const std::string& path, std::vector<unsigned char> bytes) { files_[path] = std::move(bytes); }

TuneFile TuneShelf::Read(const std::string& path) const {
    TuneFile file;
    const auto found = files_.find(path);
    if (found == files_.end()) {
        // A folder on a file's path is there, and is not a tune.
        const std::string folder = path.ends_with('/') ? path : path + "/";
        const auto next = files_.lower_bound(folder);
        const bool isFolder = path == "/" || (next != files_.end() && next->first.starts_with(folder));
        file.status = isFolder ? TuneFileStatus::kNotMidi : TuneFileStatus::kMissing;
        return file;
    }
    const std::vector<unsigned char>& bytes = found->second;
    file.status = TuneFileStatus::kNotMidi;
    if (bytes.empty() || bytes.size() > kMaxMidiFileBytes || !IsWellFormedMidi(bytes)) return file;
    file.status = TuneFileStatus::kOk;
    file.bytes = bytes;
    return file;
}

}  // namespace kodarashi
