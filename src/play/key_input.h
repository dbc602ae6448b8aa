// What a key means to the game: the keys as a front end sees them, turned into the character
// code the key handler takes, and the touch buttons that stand in for keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kodarashi {

// A key as a front end sees it. The numbers are fixed: the page passes them through the module.
enum class KeyKind : int {
    Digit = 1,    // a digit key above the letters; value 0 to 9
    ArrowUp = 2,  // value unused
    ArrowDown = 3,
    ArrowLeft = 4,
    ArrowRight = 5,
    PadNumLockOn = 6,   // a number-pad digit key while Num Lock is on; value 0 to 9
    PadNumLockOff = 7,  // the same key while Num Lock is off (Home, End, an arrow...); value 0 to 9
    Enter = 8,          // either Enter key
    Tab = 9,
    Backspace = 10,
    Escape = 11,
    Character = 12,   // a typed character; value its Unicode code point
    Controller = 13,  // a game controller's button; value a ControllerButton
};

// The controller buttons the game takes, by where they sit on any layout: the d-pad (and the left
// stick, past its dead zone), the south face button and Start.
enum class ControllerButton : int { Up = 1, Down = 2, Left = 3, Right = 4, South = 5, Start = 6 };

struct KeyInput {
    KeyKind kind;
    std::int32_t value = 0;
    // Held with Control, Alt or Meta: a chord, no typed character (Ctrl+M would otherwise be a
    // carriage return and restart the game).
    bool chord = false;
};

// The character code Form_KeyPress gets for the key, or none for a key that types nothing or a
// chord.
std::optional<std::int16_t> KeyAsciiFor(KeyInput key);

// The title window takes the controller's Start or south button as its click.
bool ClicksTitle(KeyInput key);

// The names the page's module knows the kinds by, in KeyKind order from Digit.
inline constexpr std::array<std::pair<std::string_view, KeyKind>, 13> kKeyKindNames = {{
    {"digit", KeyKind::Digit},
    {"arrowUp", KeyKind::ArrowUp},
    {"arrowDown", KeyKind::ArrowDown},
    {"arrowLeft", KeyKind::ArrowLeft},
    {"arrowRight", KeyKind::ArrowRight},
    {"padNumLockOn", KeyKind::PadNumLockOn},
    {"padNumLockOff", KeyKind::PadNumLockOff},
    {"enter", KeyKind::Enter},
    {"tab", KeyKind::Tab},
    {"backspace", KeyKind::Backspace},
    {"escape", KeyKind::Escape},
    {"character", KeyKind::Character},
    {"controller", KeyKind::Controller},
}};

// X11's default key auto-repeat (`xset q`): the first repeat 660 ms after the press, then 25 a
// second. A held touch button or controller direction repeats at the same pace.
inline constexpr int kRepeatDelayMs = 660;
inline constexpr int kRepeatIntervalMs = 40;

// A controller as a front end reads it: which of its buttons are down (bit 1 << ControllerButton),
// and the left stick's axes from -1 to 1 (y down).
struct ControllerState {
    unsigned buttons = 0;
    double stickX = 0;
    double stickY = 0;
};

// A stick pushed past a third of its travel points the way of its larger axis.
inline constexpr double kStickDeadZone = 1.0 / 3.0;

// Turns a controller's state, read again and again, into keys: a button newly down gives its key
// once, and the direction pressed last, while it is held, repeats at the key auto-repeat pace (of
// two directions held, the one pressed last). A controller that goes away is read as all up.
class ControllerKeys {
public:
    std::vector<KeyInput> Read(const ControllerState& state, std::int64_t nowMs);
    // Whether a direction is held (the front end may read the controller more often then).
    bool Holding() const { return repeating_ != 0; }

private:
    unsigned down_ = 0;
    int repeating_ = 0;  // the ControllerButton that repeats, 0 for none
    std::int64_t nextRepeat_ = 0;
};

// One button of the touch pad: what it shows, the character code it sends, and its place
// (a grid area name) in the pad.
struct TouchButton {
    std::string_view label;
    std::int16_t code;
    std::string_view area;
};

inline constexpr std::array<TouchButton, 6> kTouchButtons = {{
    {"\xe2\x86\x91", '8', "up"},     // ↑
    {"\xe2\x86\x90", '4', "left"},   // ←
    {"\xe2\x86\x92", '6', "right"},  // →
    {"\xe2\x86\x93", '2', "down"},   // ↓
    {"T", 'T', "talk"},
    {"Enter: new game", 13, "enter"},
}};

}  // namespace kodarashi
