// The functions the page calls: one Game, its events, and what its controls show.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "play/countdown.h"
#include "play/key_input.h"
#include "play/keys.h"
#include "play/window_events.h"
#include "sound/media_router.h"
#include "sound/synth_settings.h"
#include "web/tune_shelf.h"
#include "web/web_mci.h"
#include "web/web_random.h"
#include "world/tiles.h"

namespace {

using namespace kodarashi;

// The page keeps the tunes it fetched here; the game names this folder in its play commands.
constexpr const char* kProgramDir = "/kodarashi";
constexpr const char* kCurrentDir = "/";

// The page's synthesizer (page/sound.js), reached through the module object.
EM_JS(void, PageTunePlay, (const char* key, const unsigned char* bytes, int size),
      { Module.kodarashiSound.play(UTF8ToString(key), HEAPU8.slice(bytes, bytes + size)); });
EM_JS(void, PageTuneStop, (const char* keys), { Module.kodarashiSound.stop(UTF8ToString(keys).split("\n")); });

class PageTunePlayer final : public TunePlayer {
public:
    void Play(const std::string& key, const std::vector<unsigned char>& bytes) override {
        PageTunePlay(key.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    }
    void Stop(const std::vector<std::string>& keys) override {
        std::string joined;
        for (const std::string& key : keys) {
            if (!joined.empty()) joined += '\n';
            joined += key;
        }
        PageTuneStop(joined.c_str());
    }
    // The page says when it has no sound (kd_no_sound), and the edition then turns to silence.
    SoundOutput Output() const override { return SoundOutput::kReady; }
};

// Keeps every command and its result code, one "text<TAB>code" a line, for the page's readers.
class LoggingMci final : public Mci {
public:
    explicit LoggingMci(Mci& inner) : inner_(inner) {}
    std::uint32_t SendString(std::string_view command) override {
        const std::uint32_t code = inner_.SendString(command);
        log.append(command);
        log += '\t';
        log += std::to_string(code);
        log += '\n';
        return code;
    }
    std::string log;

private:
    Mci& inner_;
};

// What the page fetched; filled before the edition exists.
TuneShelf shelf;

struct Edition {
    PageTunePlayer player;
    WebMci web{player, kCurrentDir, kProgramDir, [](const std::string& path) { return shelf.Read(path); }};
    LoggingMci mci{web};
    WebRandom random{PlatformEntropy()};
    Game game{mci, random, kProgramDir};
};

std::unique_ptr<Edition> edition;

FrmMainControls& Controls() { return edition->game.Controls; }

}  // namespace

extern "C" {

// A tune (or any file) the page fetched, put in the program's folder. 0 on success.
EMSCRIPTEN_KEEPALIVE int kd_add_file(const char* name, const unsigned char* bytes, int size) {
    if (size < 0) return 1;
    shelf.Put(std::string(kProgramDir) + "/" + name, std::vector<unsigned char>(bytes, bytes + size));
    return 0;
}

// The run's data comes into being: the media layer, the random source and the game's record.
EMSCRIPTEN_KEEPALIVE void kd_init() { edition = std::make_unique<Edition>(); }

// The title pane's load: the title tune is asked for.
EMSCRIPTEN_KEEPALIVE void kd_title_load() { frm_splash::Form_Load(edition->game); }

// The title click's first step; the page hides the title pane after it.
EMSCRIPTEN_KEEPALIVE void kd_title_stop_tune() { frm_splash::StopTitleTune(edition->game); }

// The game pane's load: the world theme and the first game.
EMSCRIPTEN_KEEPALIVE void kd_game_load() { frm_main::Form_Load(edition->game); }

// A key in the core's vocabulary (kind and value as layout.js numbers them): the character code
// the key handler was given, or -1 for a key that types nothing.
EMSCRIPTEN_KEEPALIVE int kd_key(int kind, int value) {
    const auto code = KeyAsciiFor({static_cast<KeyKind>(kind), value});
    if (!code) return -1;
    Form_KeyPress(edition->game, *code);
    return *code;
}
EMSCRIPTEN_KEEPALIVE void kd_timer1() { Timer1_Timer(edition->game); }
EMSCRIPTEN_KEEPALIVE void kd_timer2() { frm_main::Timer2_Timer(edition->game); }

// The page is going away: the game window's unload, then its release.
EMSCRIPTEN_KEEPALIVE void kd_unload() {
    frm_main::Form_Unload(edition->game);
    frm_main::Form_Terminate(edition->game);
}

EMSCRIPTEN_KEEPALIVE void kd_no_sound() { edition->web.SetNoSound(); }

// The synthesizer's settings as JSON: the page applies these and keeps none of its own.
EMSCRIPTEN_KEEPALIVE const char* kd_synth_settings() {
    static const std::string json = SynthSettingsJson();
    return json.c_str();
}

// What the game pane shows.
EMSCRIPTEN_KEEPALIVE int kd_visible() { return Controls().Visible ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* kd_lbl_equip() { return Controls().LblEquip.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* kd_lbl_time() { return Controls().LblTime.c_str(); }
EMSCRIPTEN_KEEPALIVE int kd_timer1_enabled() { return Controls().Timer1Enabled ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int kd_timer2_enabled() { return Controls().Timer2Enabled ? 1 : 0; }
// The log: its length, the times it was replaced whole, its caret, and its text from an offset.
EMSCRIPTEN_KEEPALIVE double kd_log_length() { return static_cast<double>(Controls().TxtText.size()); }
EMSCRIPTEN_KEEPALIVE double kd_log_replaced() { return static_cast<double>(Controls().TxtTextReplaced); }
EMSCRIPTEN_KEEPALIVE double kd_log_sel_start() { return static_cast<double>(Controls().TxtSelStart); }
EMSCRIPTEN_KEEPALIVE const char* kd_log_text(double offset) {
    return Controls().TxtText.c_str() + static_cast<std::size_t>(offset);
}
EMSCRIPTEN_KEEPALIVE double kd_view_paints() { return static_cast<double>(Controls().ViewPaints); }
// The picture last painted on view square i (0..48, row by row), or -1 before any.
EMSCRIPTEN_KEEPALIVE int kd_view_square(int i) {
    const auto& square = Controls().View[static_cast<std::size_t>(i)];
    return square ? static_cast<int>(*square) : -1;
}
EMSCRIPTEN_KEEPALIVE int kd_take_focus_wanted() {
    const bool wanted = Controls().FocusWanted;
    Controls().FocusWanted = false;
    return wanted ? 1 : 0;
}

// The pictures by id: the GIF file each view square names.
EMSCRIPTEN_KEEPALIVE int kd_picture_count() { return static_cast<int>(kPictureCount); }
EMSCRIPTEN_KEEPALIVE const char* kd_picture_file(int i) {
    static std::string file;
    file = PictureFile(static_cast<Picture>(i));
    return file.c_str();
}

// The game's record, read only: for tests and tools that need the hidden scroll's cell.
EMSCRIPTEN_KEEPALIVE const char* kd_map_row(int row) {
    return edition->game.State.Map[static_cast<std::size_t>(row)].c_str();
}
EMSCRIPTEN_KEEPALIVE int kd_player_x() { return edition->game.State.PlayerX; }
EMSCRIPTEN_KEEPALIVE int kd_player_y() { return edition->game.State.PlayerY; }
EMSCRIPTEN_KEEPALIVE int kd_facing() { return static_cast<int>(edition->game.State.Facing); }
EMSCRIPTEN_KEEPALIVE int kd_has_scroll() { return edition->game.State.HasScroll; }
EMSCRIPTEN_KEEPALIVE const char* kd_current_tune() { return edition->game.State.CurrentTune.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* kd_mci_command() { return edition->game.State.MciCommand.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* kd_mci_result() { return edition->game.State.MciResult.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* kd_mci_log() { return edition->mci.log.c_str(); }

}  // extern "C"
