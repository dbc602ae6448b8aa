// What the rules tell a front end to show, at each change they make: the rules keep what the
// controls hold (FrmMainControls), and a front end draws what it is told, keeping no copy or
// count of its own of what it has shown.
#pragma once

#include <cstdint>
#include <string_view>

#include "world/tiles.h"

namespace kodarashi {

enum class Caption : std::uint8_t { kLblEquip, kLblTime };
enum class GameTimer : std::uint8_t { kTimer1, kTimer2 };
enum class Window : std::uint8_t { kFrmSplash, kFrmMain };

// The controls' names, as the windows' boxes and the page's elements know them.
constexpr std::string_view CaptionName(Caption label) { return label == Caption::kLblEquip ? "LblEquip" : "LblTime"; }
constexpr std::string_view TimerName(GameTimer timer) { return timer == GameTimer::kTimer1 ? "Timer1" : "Timer2"; }
constexpr std::string_view WindowName(Window window) { return window == Window::kFrmSplash ? "FrmSplash" : "FrmMain"; }

// The game window's controls.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual void SetCaption(Caption label, std::string_view caption) = 0;
    // The log's text replaced whole, or added to at its end; either puts its caret at the start.
    // The text's lines end in CR LF.
    virtual void SetLogText(std::string_view text) = 0;
    virtual void AddToLogText(std::string_view text) = 0;
    // The log's caret at its start or its end, which scrolls into view.
    virtual void PutLogCaret(bool atEnd) = 0;
    // The view's square at offsets (dx, dy) from the player's, each within kViewReach.
    virtual void PaintSquare(int dx, int dy, Picture picture) = 0;
    // Called only when the timer's state changes.
    virtual void EnableTimer(GameTimer timer, bool enabled) = 0;
    // The game window takes the keyboard.
    virtual void TakeFocus() = 0;
    virtual void ShowWindow() = 0;
};

// The windows themselves, for the title's click: it hides the title, loads the game window (a
// window that did not exist until then), shows it and unloads the title.
class Windows {
public:
    virtual ~Windows() = default;
    virtual void Load(Window window) = 0;
    virtual void Show(Window window) = 0;
    virtual void Hide(Window window) = 0;
    virtual void Unload(Window window) = 0;
};

// Shows nothing: the rules' front end until a window takes over, and for tools without one.
class NoFrontEnd final : public FrontEnd {
public:
    void SetCaption(Caption, std::string_view) override {}
    void SetLogText(std::string_view) override {}
    void AddToLogText(std::string_view) override {}
    void PutLogCaret(bool) override {}
    void PaintSquare(int, int, Picture) override {}
    void EnableTimer(GameTimer, bool) override {}
    void TakeFocus() override {}
    void ShowWindow() override {}

    static NoFrontEnd& Instance() {
        static NoFrontEnd none;
        return none;
    }
};

}  // namespace kodarashi
