// One fuzz input through the media-command layer: the body shared by the fuzzer and its replay test.
#include "fuzz/mci_fuzz_entry.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "sound/command_text.h"
#include "sound/fluid_mci.h"
#include "sound/midi_file_check.h"

namespace kodarashi::fuzz {
namespace {

namespace fs = std::filesystem;

// A folder of our own for the whole process. During an input the working
// directory is here/, and program/ stands for the program's folder, so bare
// names and relative directories resolve inside it.
class Workspace {
public:
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "kodarashi-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mci fuzz: cannot make a scratch folder");
        // Resolved: FluidMci reads the working directory back from the
        // system, which reports it without symlinks.
        root_ = fs::canonical(pattern).string();
        here_ = root_ + "/here";
        program_ = root_ + "/program";
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Whatever the last input left (it may have written beside here/) goes;
    // the two folders stay, which spares a removal and a creation each.
    void Reset() {
        std::error_code ignored;
        for (const std::string& dir : {root_, here_, program_}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(dir, ignored)) {
                if (entry.path() != here_ && entry.path() != program_) fs::remove_all(entry.path(), ignored);
            }
        }
        fs::create_directory(here_, ignored);
        fs::create_directory(program_, ignored);
    }

    // Strictly below the root; the paths checked are lexically normal, so no
    // ".." can lead back out.
    bool Holds(const std::string& path) const {
        return path.size() > root_.size() + 1 && path.compare(0, root_.size(), root_) == 0 && path[root_.size()] == '/';
    }

    const std::string& here() const { return here_; }
    const std::string& program() const { return program_; }

private:
    std::string root_;
    std::string here_;
    std::string program_;
};

Workspace& TheWorkspace() {
    static Workspace workspace;
    return workspace;
}

// Enters a folder for one input and always comes back, even to a working
// directory that has no name any more.
class InDirectory {
public:
    explicit InDirectory(const std::string& dir) : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        entered_ = ::chdir(dir.c_str()) == 0;
    }
    ~InDirectory() {
        if (back_ >= 0) {
            if (::fchdir(back_) != 0) {
                // Nowhere to go back to; the next input enters its own folder anyway.
            }
            ::close(back_);
        }
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
    bool entered() const { return entered_; }

private:
    int back_;
    bool entered_ = false;
};

// Shows a fuzzed text in a report: printable, and short.
std::string Shown(std::string_view text) {
    std::ostringstream out;
    out << '"';
    for (std::size_t i = 0; i < text.size() && i < 120; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out << static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out << "\\x" << kHex[c >> 4] << kHex[c & 15];
        }
    }
    if (text.size() > 120) out << "...";
    out << '"';
    return out.str();
}

// The command grammar as mci.h and command_text.h state it, written apart
// from the parser so the two can disagree.
bool GrammarAccepts(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return false;
    if (text.size() < 6 || text[4] != ' ') return false;
    std::string word(text.substr(0, 4));
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (word != "play" && word != "stop") return false;
    const std::string_view file = text.substr(5);
    const std::size_t slash = file.rfind('\\');
    return slash == std::string_view::npos ? !file.empty() : slash + 1 < file.size();
}

std::string CheckParse(std::string_view text, const std::optional<MediaCommand>& command) {
    if (command.has_value() != GrammarAccepts(text)) {
        return "ParseMediaCommand " + std::string(command ? "accepted " : "refused ") + Shown(text);
    }
    if (!command) return {};
    const char first = static_cast<char>(text[0] | 0x20);
    if ((command->verb == MediaVerb::kPlay) != (first == 'p')) return "wrong verb for " + Shown(text);
    const std::string rebuilt =
        std::string(text.substr(0, 5)) + (command->bare ? command->name : command->directory + "\\" + command->name);
    if (rebuilt != text || command->name.find('\\') != std::string::npos ||
        (command->bare && !command->directory.empty())) {
        return "ParseMediaCommand split " + Shown(text) + " into dir " + Shown(command->directory) + " name " +
               Shown(command->name);
    }
    return {};
}

std::string CheckCandidates(const MediaCommand& command, const std::vector<std::string>& paths) {
    const bool single = !command.bare || command.name.front() == '/';
    if (paths.empty() || paths.size() > 2 || (single && paths.size() != 1)) {
        return std::to_string(paths.size()) + " candidate paths for " + Shown(command.name);
    }
    if (paths.size() == 2 && paths[0] == paths[1]) return "the same candidate twice: " + Shown(paths[0]);
    for (const std::string& path : paths) {
        if (path.empty() || path.front() != '/' || fs::path(path).lexically_normal().string() != path) {
            return "candidate path not absolute and normal: " + Shown(path);
        }
    }
    return {};
}

// The layout midi_file_check.h describes, walked with 64-bit offsets so no
// length can wrap: the MThd header (length 6, format 0-2, 1 to 127 tracks, a
// non-zero tick division), then chunks with printable ids, each wholly inside
// the data, until as many MTrk chunks as declared have been seen.
bool LayoutAccepts(std::span<const unsigned char> data) {
    const auto be = [&](std::uint64_t at, int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | data[at + i];
        return value;
    };
    const auto id = [&](std::uint64_t at, std::string_view name) {
        return std::equal(name.begin(), name.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (data.size() < 14 || !id(0, "MThd") || be(4, 4) != 6 || be(8, 2) > 2) return false;
    const std::uint64_t tracks = be(10, 2);
    if (tracks < 1 || tracks > 127 || be(12, 2) == 0 || be(12, 2) >= 0x8000) return false;
    std::uint64_t at = 14;
    for (std::uint64_t seen = 0; seen < tracks;) {
        if (at + 8 > data.size()) return false;
        for (int i = 0; i < 4; ++i) {
            if (data[at + i] < 0x20 || data[at + i] > 0x7e) return false;
        }
        const std::uint64_t end = at + 8 + be(at + 4, 4);
        if (end > data.size()) return false;
        if (id(at, "MTrk")) ++seen;
        at = end;
    }
    return true;
}

std::string CheckMidiCheck(std::span<const unsigned char> bytes) {
    const bool accepted = IsWellFormedMidi(bytes);
    if (accepted != LayoutAccepts(bytes)) {
        return std::string("IsWellFormedMidi ") + (accepted ? "accepted " : "refused ") + "the file " +
               Shown({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    return {};
}

// Puts the bytes at path, making its folders; false when the name cannot hold
// a file (an existing folder, a name too long, ...), which the command then meets.
bool WriteFileAt(const std::string& path, std::span<const unsigned char> bytes) {
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == bytes.size();
}

std::string CheckReadBack(const std::string& path, std::span<const unsigned char> bytes) {
    const TuneFile file = ReadTuneFile(path);
    const bool good = !bytes.empty() && bytes.size() <= kMaxMidiFileBytes && IsWellFormedMidi(bytes);
    if ((file.status == TuneFileStatus::kOk) != good || file.status == TuneFileStatus::kMissing) {
        return "ReadTuneFile status " + std::to_string(static_cast<int>(file.status)) + " for " +
               std::to_string(bytes.size()) + " bytes";
    }
    if (good && !std::equal(file.bytes.begin(), file.bytes.end(), bytes.begin(), bytes.end())) {
        return "ReadTuneFile changed the bytes";
    }
    if (!bytes.empty() && ReadTuneFile(path, bytes.size() - 1).status != TuneFileStatus::kNotMidi) {
        return "ReadTuneFile took a file over its size cap";
    }
    return {};
}

// What FluidMci must answer while it still hopes for sound, from the pieces it is made of.
std::uint32_t ExpectedCode(const std::optional<MediaCommand>& command, const std::vector<std::string>& paths) {
    if (!command) return kMciUnknownCommand;
    if (command->verb == MediaVerb::kStop) return kMciOk;
    for (const std::string& path : paths) {
        const TuneFileStatus status = ReadTuneFile(path).status;
        if (status == TuneFileStatus::kMissing) continue;
        return status == TuneFileStatus::kOk ? kMciOk : kMciNotMidi;
    }
    return kMciFileNotFound;
}

std::string CheckFluidMci(std::string_view text, const std::optional<MediaCommand>& command, std::uint32_t expected) {
    FluidMciOptions options;
    options.programDir = TheWorkspace().program();
    // Nothing to load and no device: no synthesizer is ever made, which keeps
    // an input to a few milliseconds, and the worker soon knows it is silent.
    options.soundfonts = {};
    options.audioDrivers = {};
    options.audioOutput = false;
    FluidMci mci(options);

    const bool play = command && command->verb == MediaVerb::kPlay;
    const std::uint32_t first = mci.SendString(text);
    // The worker may already have found no sound output: then play says so.
    if (first != expected && !(play && first == kMciNoSoundOutput)) {
        return "FluidMci answered " + std::to_string(first) + ", expected " + std::to_string(expected) + " for " +
               Shown(text);
    }
    mci.WaitIdle();
    // Without a soundfont the output is absent (one may yet be installed): a play is still checked,
    // and a good one answers that nothing sounds.
    const std::uint32_t silent = !command ? kMciUnknownCommand
                                 : play   ? (expected == kMciOk ? kMciNoSoundOutput : expected)
                                          : kMciOk;
    const std::uint32_t second = mci.SendString(text);
    if (second != silent) {
        return "FluidMci without sound answered " + std::to_string(second) + ", expected " + std::to_string(silent) +
               " for " + Shown(text);
    }
    std::array<float, 64> left;
    std::array<float, 64> right;
    left.fill(1.0f);
    right.fill(1.0f);
    mci.RenderOffline(left, right);
    const auto loud = [](float sample) { return sample != 0.0f; };
    if (std::any_of(left.begin(), left.end(), loud) || std::any_of(right.begin(), right.end(), loud)) {
        return "RenderOffline made sound with nothing loaded";
    }
    return {};
}

}  // namespace

std::string RunMciInput(std::span<const unsigned char> input) {
    const auto* chars = reinterpret_cast<const char*>(input.data());
    const std::string_view whole(chars, input.size());
    const std::size_t newline = whole.find('\n');
    const std::string_view text = whole.substr(0, newline);
    const bool hasFile = newline != std::string_view::npos;
    const std::span<const unsigned char> bytes =
        hasFile ? input.subspan(newline + 1) : std::span<const unsigned char>{};

    std::string broken = CheckMidiCheck(bytes);
    if (!broken.empty()) return broken;
    const std::optional<MediaCommand> command = ParseMediaCommand(text);
    broken = CheckParse(text, command);
    if (!broken.empty()) return broken;

    Workspace& workspace = TheWorkspace();
    workspace.Reset();
    InDirectory here(workspace.here());
    if (!here.entered()) return "cannot enter the scratch folder";

    std::vector<std::string> paths;
    if (command) {
        paths = CandidatePaths(*command, workspace.here(), workspace.program());
        broken = CheckCandidates(*command, paths);
        if (!broken.empty()) return broken;
        // The last place looked is where the game keeps its tunes: a bare
        // name is then first missed in the working directory.
        if (hasFile && workspace.Holds(paths.back()) && WriteFileAt(paths.back(), bytes)) {
            broken = CheckReadBack(paths.back(), bytes);
            if (!broken.empty()) return broken;
        }
    }

    // A play that could reach past our folder is left out: the answer would
    // depend on this machine's files.
    const bool confined =
        !command || command->verb == MediaVerb::kStop ||
        std::all_of(paths.begin(), paths.end(), [&](const std::string& path) { return workspace.Holds(path); });
    if (!confined) return {};
    return CheckFluidMci(text, command, ExpectedCode(command, paths));
}

}  // namespace kodarashi::fuzz
