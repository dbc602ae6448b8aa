// The key vocabulary: what character code each key a front end sees gives the key handler.
#include "play/key_input.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kodarashi {
namespace {

struct KeyCase {
    KeyInput key;
    // No value means the key gives the handler nothing. That differs from 0, which is a character
    // like the others and is passed on.
    std::optional<std::int16_t> code;
};

// The rows sit on the edges of each kind's range. A digit of 10 must give nothing, not '0' + 10 =
// 58, which is ':'; and 0x110000 is one past the last Unicode code point, so it gives nothing
// where 0x1F600 still gives '?'.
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
        {{KeyKind::Controller, static_cast<int>(ControllerButton::Up)}, '8'},
        {{KeyKind::Controller, static_cast<int>(ControllerButton::Down)}, '2'},
        {{KeyKind::Controller, static_cast<int>(ControllerButton::Left)}, '4'},
        {{KeyKind::Controller, static_cast<int>(ControllerButton::Right)}, '6'},
        {{KeyKind::Controller, static_cast<int>(ControllerButton::South)}, 't'},
        {{KeyKind::Controller, static_cast<int>(ControllerButton::Start)}, 13},
        {{KeyKind::Controller, 0}, std::nullopt},
        {{KeyKind::Controller, 7}, std::nullopt},
        {{static_cast<KeyKind>(0)}, std::nullopt},
        {{static_cast<KeyKind>(99), 56}, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        // The kind is printed as its number, which also works for the rows whose kind is no named
        // one (0 and 99).
        EXPECT_EQ(KeyAsciiFor(c.key), c.code) << static_cast<int>(c.key.kind) << " " << c.key.value;
    }
}

TEST(KeyAsciiFor, TheKindNamesAreEveryKindOnce) {
    std::set<int> numbers;
    std::set<std::string_view> names;
    for (const auto& [name, kind] : kKeyKindNames) {
        numbers.insert(static_cast<int>(kind));
        names.insert(name);
        // 1 is a value that suits every kind in the table, such as the digit '1' or a controller
        // button, so an empty result here means a named kind that KeyAsciiFor does not handle.
        EXPECT_NE(KeyAsciiFor({kind, 1}), std::nullopt) << name;
    }
    // A set drops duplicates, so two entries sharing a number or a name would leave it smaller
    // than the table.
    EXPECT_EQ(numbers.size(), kKeyKindNames.size());
    EXPECT_EQ(names.size(), kKeyKindNames.size());
}

// --- a controller ---

constexpr unsigned Pressed(ControllerButton button) { return 1u << static_cast<int>(button); }

// The buttons each read gave, as the characters the key handler gets.
std::string Typed(const std::vector<KeyInput>& keys) {
    std::string typed;
    // A key without a code shows up as '?' instead of vanishing, so the string has one character
    // for each key read and the tests can count repeats by its length.
    for (const KeyInput& key : keys) typed += static_cast<char>(KeyAsciiFor(key).value_or('?'));
    return typed;
}

TEST(ControllerKeys, EachButtonOnceAndTheStickPastItsDeadZoneByItsLargerAxis) {
    const struct {
        const char* label;
        // The button bits come first, then the stick's x and y, with right and down positive. The
        // dead zone ends between 0.33 and 0.34. At (-0.5, 0.9) the y axis is larger, so only "2"
        // is typed, never a diagonal; the stick and the d-pad both pointing up give one "8", not
        // two.
        ControllerState state;
        std::string typed;
    } cases[] = {
        {"nothing", {}, ""},
        {"the d-pad", {Pressed(ControllerButton::Left)}, "4"},
        {"the south button and Start", {Pressed(ControllerButton::South) | Pressed(ControllerButton::Start)}, "t\r"},
        {"the stick inside its dead zone", {0, 0.33, -0.3}, ""},
        {"the stick past it", {0, 0.34, 0}, "6"},
        {"the larger axis wins", {0, -0.5, 0.9}, "2"},
        {"up is negative", {0, 0.2, -0.4}, "8"},
        {"the stick and the d-pad the same way", {Pressed(ControllerButton::Up), 0, -1}, "8"},
    };
    for (const auto& c : cases) {
        // A new reader for each row, because it remembers what was down at the last read: a button
        // left over from the row before would count as held and type nothing.
        ControllerKeys keys;
        EXPECT_EQ(Typed(keys.Read(c.state, 0)), c.typed) << c.label;
        EXPECT_EQ(Typed(keys.Read(c.state, 100)), "") << c.label << ": held, before the repeat";
    }
}

TEST(ControllerKeys, AHeldDirectionRepeatsAtTheKeyPaceTheOnePressedLast) {
    ControllerKeys keys;
    const ControllerState right{Pressed(ControllerButton::Right)};
    const ControllerState rightAndUp{Pressed(ControllerButton::Right) | Pressed(ControllerButton::Up)};
    std::string typed;
    // Read every 10 ms, as a front end does while a direction is held.
    auto hold = [&](const ControllerState& state, int from, int to) {
        // The end time is left out, so hold(right, 0, 660) reads last at 650 and the next call
        // takes up at 660 without reading any moment twice.
        for (int t = from; t < to; t += 10) typed += Typed(keys.Read(state, t));
    };
    hold(right, 0, 660);
    EXPECT_EQ(typed, "6") << "nothing before 660 ms";
    hold(right, 660, 1000);
    EXPECT_EQ(typed, "6" + std::string(9, '6')) << "then one every 40 ms (660, 700 ... 980)";
    typed.clear();
    // Up is new at 1000 and types at once, which gives the first of the three. It also starts the
    // wait afresh: 1000 + 660 = 1660, then 1700. Right is still down but types no more.
    hold(rightAndUp, 1000, 1710);
    EXPECT_EQ(typed, "888") << "the direction pressed last repeats (at 1660 and 1700)";
    typed.clear();
    hold(right, 1710, 2500);
    EXPECT_EQ(typed, "") << "released, the last one stops; the one still held does not take over";
    // Right is still down here, so Holding tells whether a direction is set to repeat, not whether
    // a button is pressed.
    EXPECT_FALSE(keys.Holding());

    typed.clear();
    hold({Pressed(ControllerButton::Down)}, 2500, 3200);
    EXPECT_TRUE(keys.Holding());
    // Down was pressed at 2500 and repeated at 3160, so the next repeat would fall due at exactly
    // 3200. The empty state has to win over it, or a third "2" would appear.
    typed += Typed(keys.Read({}, 3200));  // unplugged: read as all up
    hold({}, 3210, 4000);
    EXPECT_EQ(typed, "22") << "a controller gone while held repeats no more";
    EXPECT_FALSE(keys.Holding());
}

// By 2000 ms, 34 repeats have fallen due (660, 700 ... 1980), yet one read gives a single key, so
// a stall does not send the player running. The pace then counts from the late read: the next key
// comes at 2000 + 40 = 2040, not at 2020 as the old beat would have it, which is why 2030 is
// silent.
TEST(ControllerKeys, AStalledReadRepeatsOnceAndTakesThePaceAgain) {
    ControllerKeys keys;
    const ControllerState left{Pressed(ControllerButton::Left)};
    keys.Read(left, 0);
    EXPECT_EQ(Typed(keys.Read(left, 2000)), "4");
    EXPECT_EQ(Typed(keys.Read(left, 2030)), "");
    EXPECT_EQ(Typed(keys.Read(left, 2040)), "4");
}

// The choice goes by the kind of key, not by its character: Start and the south button give 13 and
// 't' just as Enter and a typed t do, but only the controller's count as a click.
TEST(ControllerKeys, TheTitleTakesStartOrTheSouthButtonAsItsClick) {
    EXPECT_TRUE(ClicksTitle({KeyKind::Controller, static_cast<int>(ControllerButton::Start)}));
    EXPECT_TRUE(ClicksTitle({KeyKind::Controller, static_cast<int>(ControllerButton::South)}));
    EXPECT_FALSE(ClicksTitle({KeyKind::Controller, static_cast<int>(ControllerButton::Up)}));
    EXPECT_FALSE(ClicksTitle({KeyKind::Enter}));
    EXPECT_FALSE(ClicksTitle({KeyKind::Character, 't'}));
}

}  // namespace
}  // namespace kodarashi
