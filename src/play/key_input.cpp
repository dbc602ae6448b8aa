// The one translation from a front end's key to the key handler's character code.
#include "play/key_input.h"

#include <algorithm>
#include <cmath>

namespace kodarashi {

namespace {

std::optional<std::int16_t> DigitCode(std::int32_t digit) {
    if (digit < 0 || digit > 9) return std::nullopt;
    return static_cast<std::int16_t>('0' + digit);
}

}  // namespace

std::optional<std::int16_t> KeyAsciiFor(KeyInput key) {
    if (key.chord) return std::nullopt;
    switch (key.kind) {
        case KeyKind::Digit:
        case KeyKind::PadNumLockOn:
        // With Num Lock off the pad types nothing; it stands for the digit printed on the key,
        // so the pad walks whichever way Num Lock is.
        case KeyKind::PadNumLockOff: return DigitCode(key.value);
        // The arrows stand for the pad's digits printed on them.
        case KeyKind::ArrowUp: return static_cast<std::int16_t>('8');
        case KeyKind::ArrowDown: return static_cast<std::int16_t>('2');
        case KeyKind::ArrowLeft: return static_cast<std::int16_t>('4');
        case KeyKind::ArrowRight: return static_cast<std::int16_t>('6');
        case KeyKind::Enter: return static_cast<std::int16_t>(13);
        case KeyKind::Tab: return static_cast<std::int16_t>(9);
        case KeyKind::Backspace: return static_cast<std::int16_t>(8);
        case KeyKind::Escape: return static_cast<std::int16_t>(27);
        case KeyKind::Controller:
            switch (static_cast<ControllerButton>(key.value)) {
                case ControllerButton::Up: return static_cast<std::int16_t>('8');
                case ControllerButton::Down: return static_cast<std::int16_t>('2');
                case ControllerButton::Left: return static_cast<std::int16_t>('4');
                case ControllerButton::Right: return static_cast<std::int16_t>('6');
                case ControllerButton::South: return static_cast<std::int16_t>('t');
                case ControllerButton::Start: return static_cast<std::int16_t>(13);
            }
            return std::nullopt;
        case KeyKind::Character:
            if (key.value < 0 || key.value > 0x10FFFF) return std::nullopt;
            // The game's characters are 8-bit: one beyond them is typed as "?", as a conversion
            // to that set gives, and still counts as a key.
            return static_cast<std::int16_t>(key.value > 255 ? 63 : key.value);
    }
    return std::nullopt;
}

bool ClicksTitle(KeyInput key) {
    return key.kind == KeyKind::Controller && !key.chord &&
           (key.value == static_cast<int>(ControllerButton::South) ||
            key.value == static_cast<int>(ControllerButton::Start));
}

namespace {

constexpr unsigned Bit(ControllerButton button) { return 1u << static_cast<int>(button); }

constexpr bool IsDirection(int button) {
    return button >= static_cast<int>(ControllerButton::Up) && button <= static_cast<int>(ControllerButton::Right);
}

// The d-pad's buttons with the stick's direction among them.
unsigned Held(const ControllerState& state) {
    unsigned held = state.buttons;
    const double x = state.stickX, y = state.stickY;
    if (std::max(std::fabs(x), std::fabs(y)) > kStickDeadZone) {
        if (std::fabs(x) > std::fabs(y)) {
            held |= Bit(x < 0 ? ControllerButton::Left : ControllerButton::Right);
        } else {
            held |= Bit(y < 0 ? ControllerButton::Up : ControllerButton::Down);
        }
    }
    return held;
}

}  // namespace

std::vector<KeyInput> ControllerKeys::Read(const ControllerState& state, std::int64_t nowMs) {
    const unsigned held = Held(state);
    std::vector<KeyInput> keys;
    for (int button = static_cast<int>(ControllerButton::Up); button <= static_cast<int>(ControllerButton::Start);
         ++button) {
        const unsigned bit = 1u << button;
        if ((held & bit) == 0 || (down_ & bit) != 0) continue;
        keys.push_back({KeyKind::Controller, button});
        if (IsDirection(button)) {
            repeating_ = button;
            nextRepeat_ = nowMs + kRepeatDelayMs;
        }
    }
    // Released, the direction stops repeating, as a key does; another one still held does not
    // take over.
    if (repeating_ != 0 && (held & (1u << repeating_)) == 0) repeating_ = 0;
    if (repeating_ != 0 && keys.empty() && nowMs >= nextRepeat_) {
        keys.push_back({KeyKind::Controller, repeating_});
        // After a stall, the pace starts again rather than catching up in a burst.
        nextRepeat_ =
            nowMs - nextRepeat_ >= kRepeatIntervalMs ? nowMs + kRepeatIntervalMs : nextRepeat_ + kRepeatIntervalMs;
    }
    down_ = held;
    return keys;
}

}  // namespace kodarashi
