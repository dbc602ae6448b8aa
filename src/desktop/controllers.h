// Game controllers on the desktop, through SDL2's game-controller API: read from the event loop
// while one of the game's windows is active, each button handed on as a key of the core's.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "play/key_input.h"

namespace kodarashi {

// The SDL library FluidSynth already brings: loaded at run time, so the package needs nothing more.
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

class Controllers final : public QObject {
public:
    // Without the library, or should its controller part not start, there are no controllers and
    // nothing else changes: nothing is printed, nothing is read.
    explicit Controllers(std::function<void(KeyInput)> press, const std::string& library = kSdlLibrary);
    ~Controllers() override;

    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    bool Available() const { return sdl_ != nullptr; }
    // Reads every controller now, as the timer does: those plugged in since are taken up, those
    // gone are let go (a held button with them).
    void ReadNow(std::int64_t nowMs);

private:
    struct Sdl;
    void Follow(bool active);
    void Read();

    std::function<void(KeyInput)> press_;
    std::unique_ptr<Sdl> sdl_;
    ControllerKeys keys_;
    ControllerState last_;
    std::int64_t lastChangeMs_ = 0;
    QTimer timer_;
};

}  // namespace kodarashi
