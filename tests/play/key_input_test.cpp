// The key vocabulary: what character code each key a front end sees gives the key handler.
#include "play/key_input.h"

#include <gtest/gtest.h>

#include <set>

namespace kodarashi {
namespace {

struct KeyCase {
    KeyInput key;
    std::optional<std::int16_t> code;
};

TEST(KeyAsciiFor, EveryKindGivesTheCharacterTheDesktopTypes) {
    const KeyCase cases[] = {
        {{KeyKind::Digit, 0}, '0'},
        {{KeyKind::Digit, 8}, '8'},
        {{KeyKind::Digit, 10}, std::nullopt},
        {{KeyKind::Digit, -1}, std::nullopt},
        // The arrows walk as the pad's digits printed on them.
        {{KeyKind::ArrowUp}, '8'},
        {{KeyKind::ArrowDown}, '2'},
        {{KeyKind::ArrowLeft}, '4'},
        {{KeyKind::ArrowRight}, '6'},
        // The pad gives its digit whether Num Lock is on or off.
        {{KeyKind::PadNumLockOn, 6}, '6'},
        {{KeyKind::PadNumLockOff, 6}, '6'},
        {{KeyKind::PadNumLockOff, 0}, '0'},
        {{KeyKind::PadNumLockOff, 9}, '9'},
        {{KeyKind::PadNumLockOff, 10}, std::nullopt},
        {{KeyKind::Enter}, 13},
        {{KeyKind::Tab}, 9},
        {{KeyKind::Backspace}, 8},
        {{KeyKind::Escape}, 27},
        {{KeyKind::Character, 't'}, 't'},
        {{KeyKind::Character, 0}, 0},
        {{KeyKind::Character, 255}, 255},
        // Beyond the game's 8-bit characters a key types "?" and still counts.
        {{KeyKind::Character, 256}, '?'},
        {{KeyKind::Character, 0x20AC}, '?'},  // the euro sign
        {{KeyKind::Character, 0x1F600}, '?'},
        {{KeyKind::Character, 0x110000}, std::nullopt},
        {{KeyKind::Character, -5}, std::nullopt},
        // Held with Control, Alt or Meta: Ctrl+M would be a carriage return, Ctrl+4 a step.
        {{KeyKind::Character, 'm', true}, std::nullopt},
        {{KeyKind::Digit, 4, true}, std::nullopt},
        {{KeyKind::Enter, 0, true}, std::nullopt},
        {{KeyKind::ArrowLeft, 0, true}, std::nullopt},
        {{static_cast<KeyKind>(0)}, std::nullopt},
        {{static_cast<KeyKind>(99), 56}, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(KeyAsciiFor(c.key), c.code) << static_cast<int>(c.key.kind) << " " << c.key.value;
    }
}

TEST(KeyAsciiFor, TheKindNamesAreEveryKindOnce) {
    std::set<int> numbers;
    std::set<std::string_view> names;
    for (const auto& [name, kind] : kKeyKindNames) {
        numbers.insert(static_cast<int>(kind));
        names.insert(name);
        EXPECT_NE(KeyAsciiFor({kind, 1}), std::nullopt) << name;
    }
    EXPECT_EQ(numbers.size(), kKeyKindNames.size());
    EXPECT_EQ(names.size(), kKeyKindNames.size());
}

}  // namespace
}  // namespace kodarashi
