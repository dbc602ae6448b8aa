// Keeps the folders of src/ layered: reads every #include and fails on one that crosses a layer
// the wrong way, or pulls a toolkit, sound library or browser header into the wrong folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers from the top: a folder of the core includes only folders before it in this list.
constexpr std::array<std::string_view, 3> kCore = {"world", "game", "play"};
// The order carries no rank here, unlike in kCore: IsOuter only asks whether a name is in the
// list, and QuotedBreak has a rule of its own for each of the three. A folder in neither list is
// itself reported by IncludeBreaks.
constexpr std::array<std::string_view, 3> kOuter = {"sound", "desktop", "web"};
// What the media layer may see of the core, and what the browser may see of the media layer.
constexpr std::string_view kMciHeader = "game/mci.h";
// Paths are written from src/, just as a quoted include names them, because both users compare the
// whole string. An entry works in two directions: QuotedBreak lets web/ include the header, and
// AngleBreak in return keeps library headers out of it and out of the .cpp of the same name.
constexpr std::array<std::string_view, 5> kSoundStdOnly = {"sound/command_text.h", "sound/file_bytes.h",
                                                           "sound/media_router.h", "sound/midi_file_check.h",
                                                           "sound/synth_settings.h"};

// The position in kCore serves as the rank: world is 0, game 1 and play 2. Any other name gives
// -1, so a test for >= 0 also tells whether a folder belongs to the core.
int CoreRank(std::string_view folder) {
    const auto it = std::find(kCore.begin(), kCore.end(), folder);
    return it == kCore.end() ? -1 : static_cast<int>(it - kCore.begin());
}

bool IsOuter(std::string_view folder) { return std::find(kOuter.begin(), kOuter.end(), folder) != kOuter.end(); }

// The library a system header belongs to, when it is one the layers keep apart; empty otherwise.
std::string LibraryOf(const std::string& header) {
    // A match of rfind at position 0 is a starts-with test. The slash is required, so this form
    // catches <QtGui/QImage>.
    const bool qtModule = header.rfind("Qt", 0) == 0 && header.find('/') != std::string::npos;
    // This form catches class headers such as <QWidget>: a capital Q, a second capital, and
    // neither dot nor slash. The cast is needed because isupper is undefined for a negative char.
    const bool qtClass = header.size() > 1 && header[0] == 'Q' && std::isupper(static_cast<unsigned char>(header[1])) &&
                         header.find_first_of("./") == std::string::npos;
    // The lower-case form, such as <qglobal.h>. The length test comes first because compare throws
    // when its start lies past the end, which size() - 2 would do for a one-letter name.
    const bool qtHeader = header.size() > 3 && header[0] == 'q' && header.compare(header.size() - 2, 2, ".h") == 0 &&
                          header.find('/') == std::string::npos;
    if (qtModule || qtClass || qtHeader) return "Qt";
    // A prefix rather than a whole name, so that both <fluidsynth.h> and <fluidsynth/synth.h> are
    // caught.
    if (header.rfind("fluidsynth", 0) == 0) return "FluidSynth";
    if (header == "gif_lib.h") return "giflib";
    if (header.rfind("alsa/", 0) == 0 || header == "asoundlib.h") return "ALSA";
    if (header.rfind("glib", 0) == 0 || header.rfind("gio/", 0) == 0) return "GLib";
    if (header.rfind("emscripten", 0) == 0) return "emscripten";
    if (header.rfind("xcb/", 0) == 0 || header.rfind("X11/", 0) == 0) return "X11";
    // Standard headers such as <string> end here, and AngleBreak takes the empty name as
    // permission for every folder.
    return {};
}

// The one folder allowed each library; the others may include none of them.
std::string_view FolderFor(const std::string& library) {
    // AngleBreak returns before calling this for an empty name, so of the names LibraryOf gives
    // only emscripten falls through to "web". A library added to LibraryOf needs its folder here
    // as well, or it would be granted to web/.
    if (library == "Qt" || library == "X11" || library == "giflib") return "desktop";
    if (library == "FluidSynth" || library == "ALSA" || library == "GLib") return "sound";
    return "web";
}

// Why a file of `folder` may not include "target", or empty when it may.
std::string QuotedBreak(std::string_view folder, const std::string& target) {
    const auto slash = target.find('/');
    // A bare name is refused even when the header lies beside the file, since without a folder
    // there is no layer to judge.
    if (slash == std::string::npos) return "names no folder: include it as \"<folder>/" + target + "\"";
    const std::string to = target.substr(0, slash);
    // This must come before the layer rules, which are written for includes that cross folders.
    // Without it sound/fluid.cpp could not include "sound/command_text.h", because the rule for
    // sound/ below admits a single header.
    if (to == folder) return {};
    const int fromRank = CoreRank(folder);
    const int toRank = CoreRank(to);
    if (fromRank >= 0) {
        if (toRank < 0) return "the core includes " + to + "/, a later layer";
        // For example, world/ (0) including "game/game.h" (1) is a break, while play/ (2)
        // including "world/a.h" (0) passes.
        if (toRank > fromRank) return std::string(folder) + "/ includes " + to + "/, a layer after it";
        return {};
    }
    if (folder == "sound") {
        // The whole path is compared, so another header of game/, such as "game/b.h", is still
        // refused.
        if (target == kMciHeader) return {};
        return "sound/ includes only " + std::string(kMciHeader) + " of the rest of the game";
    }
    // A front end: the whole core, and what the media layer offers it.
    if (toRank >= 0) return {};
    if (to == "sound") {
        if (folder == "desktop") return {};
        // Only web/ gets this far, as the desktop has already returned. "sound/command_text.h"
        // passes, and "sound/fluid_mci.h" is refused.
        const bool stdOnly = std::find(kSoundStdOnly.begin(), kSoundStdOnly.end(), target) != kSoundStdOnly.end();
        if (stdOnly) return {};
        return "web/ includes only the std-only parts of sound/, not " + target;
    }
    // By now the target is neither the file's own folder, nor core, nor sound/, so an outer folder
    // can only be the other front end. Any name left after that is on neither list.
    if (IsOuter(to)) return "one front end includes another (" + to + "/)";
    return "includes " + to + "/, which is no layer of src/";
}

// Why a file may not include <header>, or empty when it may. A header passes if it belongs to no
// watched library; otherwise the folder must be the library's own, and then the file itself must
// not be one of the std-only parts. `self` is the file's path from src/.
std::string AngleBreak(std::string_view folder, std::string_view self, const std::string& header) {
    const std::string library = LibraryOf(header);
    if (library.empty()) return {};
    const std::string_view allowed = FolderFor(library);
    if (folder != allowed) return std::string(folder) + "/ includes <" + header + "> of " + library;
    const std::string file(self);
    // The last suffix is swapped for .h, so a source and its header are judged alike:
    // sound/midi_file_check.cpp becomes sound/midi_file_check.h, and a header maps to itself.
    const std::string ownHeader = file.substr(0, file.rfind('.')) + ".h";
    // Being in the right folder is not enough for these: <fluidsynth.h> is allowed in
    // sound/fluid.cpp but not in sound/midi_file_check.cpp.
    if (std::find(kSoundStdOnly.begin(), kSoundStdOnly.end(), ownHeader) != kSoundStdOnly.end())
        return file + " is std-only and includes <" + header + ">";
    return {};
}

// The header a line includes, and whether it is named in quotes; an empty name for any other line.
std::pair<bool, std::string> IncludedName(const std::string& line) {
    // Blanks are skipped before the #, after it and after the word, so "#  include <x.h>" is read
    // like the usual spelling.
    std::size_t at = line.find_first_not_of(" \t");
    // The empty braces give {false, ""}, and IncludeBreaks skips a line whose name is empty.
    if (at == std::string::npos || line[at] != '#') return {};
    at = line.find_first_not_of(" \t", at + 1);
    // compare stops at the end of the string, so a line too short to hold the word simply differs
    // and nothing is read past it.
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return {};
    const bool quoted = line[at] == '"';
    // The closing mark must match the opening one; a line without it counts as no include.
    const std::size_t end = line.find(quoted ? '"' : '>', at + 1);
    if (end == std::string::npos) return {};
    // In "#include <string>" the opening mark is at 9 and the closing one at 16, so 16 - 9 - 1 = 6
    // characters are taken from position 10.
    return {quoted, line.substr(at + 1, end - at - 1)};
}

// Every include under `src` that breaks the layers, as "path:line: why".
std::vector<std::string> IncludeBreaks(const fs::path& src) {
    std::vector<std::string> breaks;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(src))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // A directory iterator promises no order, so sorting keeps the report the same from run to
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string ext = file.extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        const fs::path relative = fs::relative(file, src);
        const std::string name = relative.generic_string();
        const std::string folder = relative.begin()->string();
        // A path of a single part is a file lying directly in src/, whose first part is its own
        // name and not a folder. Such a file, or one in an unlisted folder, gives one break
        // without a line number, and its includes are not read.
        if (relative.begin() == --relative.end() || (CoreRank(folder) < 0 && !IsOuter(folder))) {
            breaks.push_back(name + ": in no layer's folder");
            continue;
        }
        std::ifstream in(file);
        std::string text;
        // Every line advances the count, also those that `continue` skips, so the number reported
        // is the line's place in the file, from 1.
        for (int line = 1; std::getline(in, text); ++line) {
            const auto [quoted, target] = IncludedName(text);
            if (target.empty()) continue;
            const std::string why = quoted ? QuotedBreak(folder, target) : AngleBreak(folder, name, target);
            if (!why.empty()) breaks.push_back(name + ":" + std::to_string(line) + ": " + why);
        }
    }
    return breaks;
}

TEST(IncludeRules, TheGameKeepsItsLayers) {
    // The iterator throws on a missing directory, so a wrong path fails the test instead of
    // passing with nothing read.
    const auto breaks = IncludeBreaks(fs::path(KODARASHI_SOURCE_DIR) / "src");
    std::string all;
    // The breaks are joined so that one failing run prints them all.
    for (const auto& b : breaks) all += b + "\n";
    EXPECT_TRUE(breaks.empty()) << all;
}

// A small tree of its own shows each kind of bad include is caught, with its file and line.
class IncludeRulesTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path gives each test of this fixture a tree of its own. What an
        // earlier run left under the same name is removed first; remove_all does not mind a path
        // that is absent.
        root_ = fs::temp_directory_path() /
                ("include_rules_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const std::string& name, const std::string& text) {
        fs::create_directories((root_ / name).parent_path());
        // An ofstream creates no folders, hence the line above. The temporary stream closes at the
        // end of this statement, so the text is on disk before IncludeBreaks reads it.
        std::ofstream(root_ / name) << text;
    }
    fs::path root_;
};

// Only the names in the include lines are judged, so the targets need not exist:
// "sound/fluid_mci.h" and "play/c.h" are never written here.
TEST_F(IncludeRulesTree, AGoodTreePasses) {
    Write("world/a.h", "#pragma once\n#include <string>\n");
    Write("game/b.h", "#include \"world/a.h\"\n");
    Write("game/mci.h", "#pragma once\n");
    Write("play/c.cpp", "#include \"play/c.h\"\n#include \"game/b.h\"\n#include \"world/a.h\"\n");
    Write("sound/fluid.cpp", "#include <fluidsynth.h>\n#include \"game/mci.h\"\n#include \"sound/command_text.h\"\n");
    Write("sound/command_text.cpp", "#include \"sound/command_text.h\"\n#include <string>\n");
    Write("desktop/w.cpp",
          "#include <QWidget>\n#include <QtGui/QImage>\n#include \"sound/fluid_mci.h\"\n#include \"play/c.h\"\n");
    Write("web/m.cpp", "#include <emscripten/bind.h>\n#include \"sound/command_text.h\"\n#include \"play/c.h\"\n");
    EXPECT_EQ(IncludeBreaks(root_), std::vector<std::string>{});
}

TEST_F(IncludeRulesTree, EachBadIncludeIsNamedWithItsFileAndLine) {
    struct Case {
        const char* file;
        const char* text;
        const char* expected;  // the start of the one break it gives
    };
    // Each text must break exactly one rule, because the loop below expects a single entry per
    // case.
    const Case cases[] = {
        {"world/up.h", "#pragma once\n#include \"game/game.h\"\n", "world/up.h:2: world/ includes game/"},
        {"game/back.h", "\n\n#include \"play/keys.h\"\n", "game/back.h:3: game/ includes play/"},
        {"play/media.cpp", "#include \"sound/fluid_mci.h\"\n", "play/media.cpp:1: the core includes sound/"},
        {"play/qt.cpp", "#include <QString>\n", "play/qt.cpp:1: play/ includes <QString> of Qt"},
        {"world/fs.cpp", "#  include <fluidsynth/synth.h>\n",
         "world/fs.cpp:1: world/ includes <fluidsynth/synth.h> of FluidSynth"},
        {"game/em.cpp", "#include <emscripten.h>\n", "game/em.cpp:1: game/ includes <emscripten.h> of emscripten"},
        {"play/gl.cpp", "#include <glib.h>\n", "play/gl.cpp:1: play/ includes <glib.h> of GLib"},
        {"sound/rules.cpp", "#include \"play/keys.h\"\n", "sound/rules.cpp:1: sound/ includes only game/mci.h"},
        {"sound/gui.cpp", "#include <QObject>\n", "sound/gui.cpp:1: sound/ includes <QObject> of Qt"},
        {"sound/midi_file_check.cpp", "#include <fluidsynth.h>\n",
         "sound/midi_file_check.cpp:1: sound/midi_file_check.cpp is std-only"},
        {"web/fluid.cpp", "#include \"sound/fluid_mci.h\"\n", "web/fluid.cpp:1: web/ includes only the std-only parts"},
        {"web/fs.cpp", "#include <fluidsynth.h>\n", "web/fs.cpp:1: web/ includes <fluidsynth.h> of FluidSynth"},
        {"web/qt.cpp", "#include \"desktop/frm_main.h\"\n", "web/qt.cpp:1: one front end includes another"},
        {"desktop/em.cpp", "#include \"web/page.h\"\n", "desktop/em.cpp:1: one front end includes another"},
        {"desktop/em2.cpp", "#include <emscripten/val.h>\n",
         "desktop/em2.cpp:1: desktop/ includes <emscripten/val.h> of emscripten"},
        {"desktop/bare.cpp", "#include \"frm_main.h\"\n", "desktop/bare.cpp:1: names no folder"},
        {"shell/old.cpp", "\n", "shell/old.cpp: in no layer's folder"},
        {"loose.cpp", "\n", "loose.cpp: in no layer's folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from an empty tree; otherwise the bad file of the case before would be
        // reported too and the count would be two.
        fs::remove_all(root_);
        Write(c.file, c.text);
        const auto breaks = IncludeBreaks(root_);
        // This has to be an ASSERT, since the next line reads breaks[0].
        ASSERT_EQ(breaks.size(), 1u);
        // Only the start is compared, so a row need not repeat the whole message.
        EXPECT_EQ(breaks[0].rfind(c.expected, 0), 0u) << breaks[0];
    }
}

}  // namespace
