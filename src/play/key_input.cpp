// The one translation from a front end's key to the key handler's character code.
#include "play/key_input.h"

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
        case KeyKind::Character:
            if (key.value < 0 || key.value > 0x10FFFF) return std::nullopt;
            // The game's characters are 8-bit: one beyond them is typed as "?", as a conversion
            // to that set gives, and still counts as a key.
            return static_cast<std::int16_t>(key.value > 255 ? 63 : key.value);
    }
    return std::nullopt;
}

}  // namespace kodarashi
