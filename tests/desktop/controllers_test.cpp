// Game controllers on the desktop, with SDL's virtual controllers in place of real ones.
#include "desktop/controllers.h"

#include <QTest>

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "desktop/frm_main.h"
#include "desktop/start.h"
#include "fakes.h"
#include "virtual_controller.h"

namespace kodarashi {
namespace {

using fakes::VirtualController;

// These tests plug SDL's virtual controllers into the real reader and check the keys it hands on.
// The reader runs only when ReadNow is called, and the time is an argument, so a test steps the
// clock by hand and never waits. Reader collects each key as one character in typed, with '?' for
// a key that has no ASCII value, so an unexpected key shows up in the comparison. The last test
// skips the reader and gives controller keys straight to the windows.
struct Reader {
    Controllers controllers{[this](KeyInput key) { typed += static_cast<char>(KeyAsciiFor(key).value_or('?')); }};
    std::string typed;
};

TEST(Controllers, EachMappedButtonAndTheStickGiveTheirKeys) {
    Reader r;
    ASSERT_TRUE(r.controllers.Available());
    VirtualController pad;
    ASSERT_TRUE(pad.Plugged());
    std::int64_t now = 0;
    // This first read takes up the pad before any button changes.
    r.controllers.ReadNow(now += 10);
    const struct {
        SDL_GameControllerButton button;
        char typed;
    } buttons[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, '8'},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, '2'},
                   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, '4'}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, '6'},
                   {SDL_CONTROLLER_BUTTON_A, 't'},         {SDL_CONTROLLER_BUTTON_START, '\r'},
                   {SDL_CONTROLLER_BUTTON_B, 0},           {SDL_CONTROLLER_BUTTON_BACK, 0}};
    for (const auto& b : buttons) {
        r.typed.clear();
        pad.Button(b.button, true);
        // Press and release each get their own read, so the reader meets both states of the
        // button.
        r.controllers.ReadNow(now += 10);
        pad.Button(b.button, false);
        r.controllers.ReadNow(now += 10);
        // A zero marks a button that must give no key; std::string(1, 0) would be a one-character
        // string, not an empty one.
        EXPECT_EQ(r.typed, b.typed == 0 ? "" : std::string(1, b.typed)) << "button " << b.button;
    }
    r.typed.clear();
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -10000);  // inside the dead zone
    r.controllers.ReadNow(now += 10);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    r.controllers.ReadNow(now += 10);
    // X returns to the centre and Y goes fully down before a single read, which must add only the
    // '2'; a positive Y is down in SDL.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    r.controllers.ReadNow(now += 10);
    EXPECT_EQ(r.typed, "42");
}

// The press read at 20 gives the first 6 and the read one repeat delay later the second. The pad
// then goes out of scope with the button still down.
TEST(Controllers, OnePluggedInLaterIsTakenUpAndOneUnpluggedWhileHeldRepeatsNoMore) {
    Reader r;
    r.controllers.ReadNow(0);
    {
        VirtualController pad;
        r.controllers.ReadNow(10);
        pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
        r.controllers.ReadNow(20);
        r.controllers.ReadNow(20 + kRepeatDelayMs);
        EXPECT_EQ(r.typed, "66");
    }
    // These reads run on well past the next repeats, so a button still thought to be held would
    // add more sixes.
    for (std::int64_t t = 30 + kRepeatDelayMs; t < 3000; t += 10) r.controllers.ReadNow(t);
    EXPECT_EQ(r.typed, "66");
}

TEST(Controllers, WithoutTheLibraryThereAreNone) {
    std::string typed;
    Controllers none([&](KeyInput) { typed += '?'; }, "libkodarashi-no-such-library.so");
    EXPECT_FALSE(none.Available());
    VirtualController pad;
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    // A pad is present with Start held, yet the reader without its library must neither fail nor
    // report a key.
    none.ReadNow(10);
    EXPECT_EQ(typed, "");
}

// Start clicks the title (the south button too); from then on the keys are the game window's.
TEST(Controllers, StartClicksTheTitleThenTheButtonsPlay) {
    fakes::GameFixture f;
    TitleAndGame windows(f.game, [] {});
    windows.title().Form_Load();
    windows.title().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.title()));
    windows.ControllerKey({KeyKind::Controller, static_cast<int>(ControllerButton::Up)});
    EXPECT_EQ(windows.game(), nullptr) << "only Start or the south button click the title";
    windows.ControllerKey({KeyKind::Controller, static_cast<int>(ControllerButton::Start)});
    ASSERT_NE(windows.game(), nullptr);
    // The player's place is read only now, because the game window exists only once Start has been
    // handled.
    const auto x = f.game.State.PlayerX;
    windows.ControllerKey({KeyKind::Controller, static_cast<int>(ControllerButton::Down)});
    windows.ControllerKey({KeyKind::Controller, static_cast<int>(ControllerButton::Right)});
    EXPECT_EQ(f.game.State.PlayerX, x + 1) << "down to (5, 6), then east";
    windows.ReleaseGame();
}

}  // namespace
}  // namespace kodarashi
