// The functions the page calls: one Game, its events, and what its controls show.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/front_end.h"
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

// The game pane (page/game_pane.js), told each change the rules make; it keeps no copy of its own.
EM_JS(void, PageSetCaption, (const char* label, const char* text, int size),
      { Module.kodarashiPane.setCaption(UTF8ToString(label), UTF8ToString(text, size)); });
EM_JS(void, PageSetLogText, (const char* text, int size),
      { Module.kodarashiPane.setLogText(UTF8ToString(text, size)); });
EM_JS(void, PageAddToLogText, (const char* text, int size),
      { Module.kodarashiPane.addToLogText(UTF8ToString(text, size)); });
EM_JS(void, PagePutLogCaret, (int atEnd), { Module.kodarashiPane.putLogCaret(atEnd != 0); });
EM_JS(void, PagePaintSquare, (int dx, int dy, int picture), { Module.kodarashiPane.paintSquare(dx, dy, picture); });
EM_JS(void, PageEnableTimer, (const char* timer, int enabled),
      { Module.kodarashiPane.enableTimer(UTF8ToString(timer), enabled != 0); });
EM_JS(void, PageTakeFocus, (), { Module.kodarashiPane.takeFocus(); });
EM_JS(void, PageShowWindow, (), { Module.kodarashiPane.showWindow(); });
// The page's two panes, for the title's click (page/main.js).
EM_JS(void, PageWindowStep, (const char* step, const char* window),
      { Module.kodarashiWindows[UTF8ToString(step)](UTF8ToString(window)); });

int Size(std::string_view text) { return static_cast<int>(text.size()); }

class PageFrontEnd final : public FrontEnd {
public:
    void SetCaption(Caption label, std::string_view caption) override {
        PageSetCaption(CaptionName(label).data(), caption.data(), Size(caption));
    }
    void SetLogText(std::string_view text) override { PageSetLogText(text.data(), Size(text)); }
    void AddToLogText(std::string_view text) override { PageAddToLogText(text.data(), Size(text)); }
    void PutLogCaret(bool atEnd) override { PagePutLogCaret(atEnd ? 1 : 0); }
    void PaintSquare(int dx, int dy, Picture picture) override { PagePaintSquare(dx, dy, static_cast<int>(picture)); }
    void EnableTimer(GameTimer timer, bool enabled) override {
        PageEnableTimer(TimerName(timer).data(), enabled ? 1 : 0);
    }
    void TakeFocus() override { PageTakeFocus(); }
    void ShowWindow() override { PageShowWindow(); }
};

class PageWindows final : public Windows {
public:
    void Load(Window window) override { PageWindowStep("load", WindowName(window).data()); }
    void Show(Window window) override { PageWindowStep("show", WindowName(window).data()); }
    void Hide(Window window) override { PageWindowStep("hide", WindowName(window).data()); }
    void Unload(Window window) override { PageWindowStep("unload", WindowName(window).data()); }
};

// What the page fetched; filled before the edition exists.
TuneShelf shelf;

struct Edition {
    Edition() { game.Front = &pane; }
    Edition(const Edition&) = delete;
    Edition& operator=(const Edition&) = delete;

    PageTunePlayer player;
    WebMci web{player, kCurrentDir, kProgramDir, [](const std::string& path) { return shelf.Read(path); }};
    LoggingMci mci{web};
    WebRandom random{PlatformEntropy()};
    Game game{mci, random, kProgramDir};
    PageFrontEnd pane;
    PageWindows windows;
    ControllerKeys controller;
};

std::unique_ptr<Edition> edition;

const FrmMainControls& Controls() { return edition->game.Controls; }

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

// The title's click, step by step through the page's panes (its Module.kodarashiWindows).
EMSCRIPTEN_KEEPALIVE void kd_title_click() { frm_splash::Form_Click(edition->game, edition->windows); }

// A key in the core's vocabulary (kind and value as layout.js numbers them, chord when held with
// Control, Alt or Meta): the character code the key handler takes, or -1 for a key that types
// nothing, which the page leaves to the browser. kd_key gives it to the key handler too.
EMSCRIPTEN_KEEPALIVE int kd_key_code(int kind, int value, int chord) {
    const auto code = KeyAsciiFor({static_cast<KeyKind>(kind), value, chord != 0});
    return code ? *code : -1;
}
EMSCRIPTEN_KEEPALIVE int kd_key(int kind, int value, int chord) {
    const int code = kd_key_code(kind, value, chord);
    if (code >= 0) Form_KeyPress(edition->game, static_cast<std::int16_t>(code));
    return code;
}
// The controllers' state, read once a frame (buttons: bit 1 << ControllerButton; the left stick's
// axes). In the game, each key it gives goes to the key handler; on the title, 1 when it clicks.
EMSCRIPTEN_KEEPALIVE int kd_controller(int buttons, double x, double y, double nowMs, int started) {
    const ControllerState state{static_cast<unsigned>(buttons), x, y};
    int clicked = 0;
    for (const KeyInput& key : edition->controller.Read(state, static_cast<std::int64_t>(nowMs))) {
        if (started == 0) {
            clicked |= ClicksTitle(key) ? 1 : 0;
        } else if (const auto code = KeyAsciiFor(key)) {
            Form_KeyPress(edition->game, *code);
        }
    }
    return clicked;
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

// Whether Timer1 (0) or Timer2 (1) is enabled: for the game pane's load.
EMSCRIPTEN_KEEPALIVE int kd_timer_enabled(int timer) {
    return (timer == 0 ? Controls().Timer1Enabled : Controls().Timer2Enabled) ? 1 : 0;
}

// The picture last painted on view square i (0..48, row by row), or -1 before any: for the pane
// to paint again once its pictures have arrived.
EMSCRIPTEN_KEEPALIVE int kd_view_square(int i) {
    const auto& square = Controls().View[static_cast<std::size_t>(i)];
    return square ? static_cast<int>(*square) : -1;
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
EMSCRIPTEN_KEEPALIVE const char* kd_log_text() { return Controls().TxtText.c_str(); }

}  // extern "C"
