// Replays every kept fuzz input (the media commands' and the soundfonts' corpus and regressions) through the fuzzers'
// own checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/mci_fuzz_entry.h"
#include "fuzz/soundfont_fuzz_entry.h"

namespace kodarashi {
namespace {

namespace fs = std::filesystem;

// Kept inputs whose fault is known and not yet mended, by file name, each
// with the fault it shows. Empty: every kept input passes.
const std::set<std::string> kAwaitingFix{};

std::vector<fs::path> KeptInputs(const char* folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(KODARASHI_FUZZ_DIR) / folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ReplayAll(const char* folder, std::string (*run)(std::span<const unsigned char>) = fuzz::RunMciInput) {
    const std::vector<fs::path> files = KeptInputs(folder);
    ASSERT_FALSE(files.empty()) << "nothing kept in fuzz/" << folder;
    for (const fs::path& file : files) {
        if (kAwaitingFix.contains(file.filename().string())) continue;
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << "cannot read it";
        const std::vector<unsigned char> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(run(input), "");
    }
}

TEST(MciFuzzReplayTest, EveryKeptRegressionStillHolds) { ReplayAll("regressions"); }

TEST(MciFuzzReplayTest, EverySeedOfTheCorpusHolds) { ReplayAll("corpus"); }

TEST(SoundfontFuzzReplayTest, EveryKeptRegressionStillHolds) {
    ReplayAll("soundfont_regressions", fuzz::RunSoundfontInput);
}

TEST(SoundfontFuzzReplayTest, EverySeedOfTheCorpusHolds) { ReplayAll("soundfont_corpus", fuzz::RunSoundfontInput); }

}  // namespace
}  // namespace kodarashi
