// The page's tunes in memory answer as the same files would on disk.
#include "web/tune_shelf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kodarashi {
namespace {

namespace fs = std::filesystem;

// The same bytes go to a temporary folder and onto the shelf under the same paths, then each path
// is read both ways and must give equal status and bytes. The disk reader is the reference, so no
// expected status is written out.
std::vector<unsigned char> Tune() {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xff, 0x2f, 0};
}

TEST(TuneShelfTest, ReadsAsTheFileSystemWouldWithTheSameFiles) {
    const std::string root = (fs::temp_directory_path() / "tune_shelf_test").string();
    // A run that was cut short may have left files here, which would change what the disk answers.
    fs::remove_all(root);
    fs::create_directories(root + "/game");
    const std::vector<std::pair<std::string, std::vector<unsigned char>>> files = {
        {root + "/game/uyworld.mid", Tune()},
        {root + "/game/broken.mid", {'M', 'T', 'h', 'd', 0, 0}},
        {root + "/game/empty.mid", {}},
    };
    TuneShelf shelf;
    for (const auto& [path, bytes] : files) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        shelf.Put(path, bytes);
    }
    // Besides the good, broken, empty and missing files, these ask for folders, for a name that is
    // only the beginning of a folder's name, and for a path below a file.
    const std::string paths[] = {
        root + "/game/uyworld.mid",
        root + "/game/broken.mid",
        root + "/game/empty.mid",
        root + "/game/haruumi1.mid",
        root + "/game",
        root,
        "/",
        root + "/gam",
        root + "/game/uyworld.mid/x",
    };
    for (const std::string& path : paths) {
        const TuneFile onDisk = ReadTuneFile(path);
        const TuneFile inMemory = shelf.Read(path);
        EXPECT_EQ(inMemory.status, onDisk.status) << path;
        EXPECT_EQ(inMemory.bytes, onDisk.bytes) << path;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace kodarashi
