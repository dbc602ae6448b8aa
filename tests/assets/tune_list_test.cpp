// The build's list of tunes (what it builds, installs, puts on the site and gives the
// whole-program runs) is the core's list of tunes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/tunes.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

std::vector<std::string> CoreTunes() { return {kodarashi::kTunes.begin(), kodarashi::kTunes.end()}; }

TEST(TuneList, TheBuildListsTheCoresTunesInOrder) { EXPECT_EQ(Split(KODARASHI_TUNE_FILES, ','), CoreTunes()); }

TEST(TuneList, TheFileBesideTheTunesListsThemToo) {
    std::ifstream file(KODARASHI_TUNE_LIST);
    ASSERT_TRUE(file) << KODARASHI_TUNE_LIST;
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(Split(text.str(), '\n'), CoreTunes());
}

}  // namespace
