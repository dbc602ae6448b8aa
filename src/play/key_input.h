// What a key means to the game: the keys as a front end sees them, turned into the character
// code the key handler takes, and the touch buttons that stand in for keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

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
    Character = 12,  // a typed character; value its Unicode code point
};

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

// The names the page's module knows the kinds by, in KeyKind order from Digit.
inline constexpr std::array<std::pair<std::string_view, KeyKind>, 12> kKeyKindNames = {{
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
}};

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
