// Game controllers through SDL2, loaded with dlopen.
#include "desktop/controllers.h"

#include <QGuiApplication>

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kodarashi {

namespace {

// Each read wakes the event loop, which costs an idle game more than the read itself: a controller
// left alone is read ten times a second; one in use (a change in the last few seconds) within a
// frame or two; a held direction often enough for its repeats to keep the key pace. Without a
// controller, a look for one now and then.
constexpr int kRestingReadMs = 100;
constexpr int kReadMs = 30;
constexpr int kHeldReadMs = 10;
constexpr int kLookMs = 1000;
constexpr std::int64_t kInUseMs = 3000;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The library's functions the reader uses, and the controllers open.
struct Controllers::Sdl {
    void* library = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GameControllerEventState) GameControllerEventState = nullptr;
    decltype(&SDL_JoystickEventState) JoystickEventState = nullptr;
    decltype(&SDL_GameControllerUpdate) GameControllerUpdate = nullptr;
    decltype(&SDL_NumJoysticks) NumJoysticks = nullptr;
    decltype(&SDL_IsGameController) IsGameController = nullptr;
    decltype(&SDL_JoystickGetDeviceInstanceID) JoystickGetDeviceInstanceID = nullptr;
    decltype(&SDL_GameControllerOpen) GameControllerOpen = nullptr;
    decltype(&SDL_GameControllerClose) GameControllerClose = nullptr;
    decltype(&SDL_GameControllerGetAttached) GameControllerGetAttached = nullptr;
    decltype(&SDL_GameControllerGetButton) GameControllerGetButton = nullptr;
    decltype(&SDL_GameControllerGetAxis) GameControllerGetAxis = nullptr;

    struct Open {
        SDL_GameController* controller;
        SDL_JoystickID id;
    };
    std::vector<Open> open;
    int devices = -1;  // as many as there were at the last look

    template <typename F>
    bool Find(F& f, const char* name) {
        f = reinterpret_cast<F>(::dlsym(library, name));
        return f != nullptr;
    }

    bool Load(const std::string& name) {
        library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        if (!(Find(SetHint, "SDL_SetHint") && Find(InitSubSystem, "SDL_InitSubSystem") &&
              Find(QuitSubSystem, "SDL_QuitSubSystem") &&
              Find(GameControllerEventState, "SDL_GameControllerEventState") &&
              Find(JoystickEventState, "SDL_JoystickEventState") &&
              Find(GameControllerUpdate, "SDL_GameControllerUpdate") && Find(NumJoysticks, "SDL_NumJoysticks") &&
              Find(IsGameController, "SDL_IsGameController") &&
              Find(JoystickGetDeviceInstanceID, "SDL_JoystickGetDeviceInstanceID") &&
              Find(GameControllerOpen, "SDL_GameControllerOpen") &&
              Find(GameControllerClose, "SDL_GameControllerClose") &&
              Find(GameControllerGetAttached, "SDL_GameControllerGetAttached") &&
              Find(GameControllerGetButton, "SDL_GameControllerGetButton") &&
              Find(GameControllerGetAxis, "SDL_GameControllerGetAxis"))) {
            return false;
        }
        // The game's own signals stay its own; and no video: the windows are the toolkit's.
        SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
        // Read, never queued: an event queue nobody empties would only grow.
        GameControllerEventState(SDL_IGNORE);
        JoystickEventState(SDL_IGNORE);
        return true;
    }

    // Takes up the controllers plugged in, lets go of those gone; their state, all together.
    ControllerState Read() {
        GameControllerUpdate();
        bool lost = false;
        std::erase_if(open, [&](const Open& o) {
            if (GameControllerGetAttached(o.controller) == SDL_TRUE) return false;
            GameControllerClose(o.controller);
            lost = true;
            return true;
        });
        // Looking a device over costs far more than reading it: only when the devices change.
        const int count = NumJoysticks();
        if (count == devices && !lost) return Buttons();
        devices = count;
        for (int i = 0; i < count; ++i) {
            if (IsGameController(i) != SDL_TRUE) continue;
            const SDL_JoystickID id = JoystickGetDeviceInstanceID(i);
            if (std::any_of(open.begin(), open.end(), [&](const Open& o) { return o.id == id; })) continue;
            if (SDL_GameController* controller = GameControllerOpen(i)) open.push_back({controller, id});
        }
        return Buttons();
    }

    ControllerState Buttons() const {
        ControllerState state;
        constexpr std::pair<SDL_GameControllerButton, ControllerButton> kButtons[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, ControllerButton::Up},
            {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ControllerButton::Down},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ControllerButton::Left},
            {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ControllerButton::Right},
            {SDL_CONTROLLER_BUTTON_A, ControllerButton::South},
            {SDL_CONTROLLER_BUTTON_START, ControllerButton::Start},
        };
        for (const Open& o : open) {
            for (const auto& [sdlButton, button] : kButtons) {
                if (GameControllerGetButton(o.controller, sdlButton) != 0)
                    state.buttons |= 1u << static_cast<int>(button);
            }
            // The stick pushed furthest, of all the controllers.
            const double x = GameControllerGetAxis(o.controller, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0;
            const double y = GameControllerGetAxis(o.controller, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0;
            if (std::max(std::abs(x), std::abs(y)) > std::max(std::abs(state.stickX), std::abs(state.stickY))) {
                state.stickX = std::clamp(x, -1.0, 1.0);
                state.stickY = std::clamp(y, -1.0, 1.0);
            }
        }
        return state;
    }

    ~Sdl() {
        if (QuitSubSystem == nullptr) return;
        for (const Open& o : open) GameControllerClose(o.controller);
        QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        // The library stays loaded: its other users in the process (the synthesizer's) keep it.
    }
};

Controllers::Controllers(std::function<void(KeyInput)> press, const std::string& library)
    : press_(std::move(press)), sdl_(std::make_unique<Sdl>()) {
    if (!sdl_->Load(library)) {
        sdl_->QuitSubSystem = nullptr;  // nothing started, nothing to quit
        sdl_.reset();
        return;
    }
    connect(&timer_, &QTimer::timeout, this, [this] { Read(); });
    auto* app = qGuiApp;
    if (app != nullptr) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { Follow(state == Qt::ApplicationActive); });
        Follow(QGuiApplication::applicationState() == Qt::ApplicationActive);
    }
}

Controllers::~Controllers() = default;

// Read only while one of the game's windows is active; on the way out, a held key is let go.
void Controllers::Follow(bool active) {
    if (active) {
        timer_.start(kReadMs);
        return;
    }
    timer_.stop();
    keys_.Read({}, NowMs());
}

void Controllers::Read() { ReadNow(NowMs()); }

void Controllers::ReadNow(std::int64_t nowMs) {
    if (!sdl_) return;
    const ControllerState state = sdl_->Read();
    if (state.buttons != last_.buttons || state.stickX != last_.stickX || state.stickY != last_.stickY) {
        lastChangeMs_ = nowMs;
    }
    last_ = state;
    for (const KeyInput& key : keys_.Read(state, nowMs)) press_(key);
    if (timer_.isActive()) {
        const int interval = sdl_->open.empty()                 ? kLookMs
                             : keys_.Holding()                  ? kHeldReadMs
                             : nowMs - lastChangeMs_ < kInUseMs ? kReadMs
                                                                : kRestingReadMs;
        if (timer_.interval() != interval) timer_.setInterval(interval);
    }
}

}  // namespace kodarashi
