// The exact media command texts, their order over a whole run, and what they record.
#include "game/commands.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "play/countdown.h"
#include "play/keys.h"
#include "play/window_events.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

TEST(MediaCommands, ARunSendsTheseTextsInThisOrder) {
    GameFixture f;
    // The space and the non-ASCII letter must reach the commands unquoted and unchanged. This is
    // set before the game window loads, since the tunes' paths are built from it.
    f.game.ProgramDir = "/home/ann/my games/Kodarashi ö";
    // Each command gets this nonzero result, and the later ones must still go out.
    f.mci.result = 263;
    frm_splash::Form_Load(f.game);
    EXPECT_EQ(f.game.State.CurrentTune, "kungfu.mid");
    frm_splash::StopTitleTune(f.game);
    frm_main::Form_Load(f.game);
    EXPECT_EQ(f.game.State.CurrentTune, "uyworld.mid");
    // The countdown starts at 100, so 100 ticks bring it to 0 and the 101st to -1, which loses the
    // game and changes the tune.
    for (int i = 0; i < 101; ++i) Timer1_Timer(f.game);
    frm_main::Form_Unload(f.game);
    frm_main::Form_Terminate(f.game);
    const std::string dir = "/home/ann/my games/Kodarashi ö\\";
    // Compared exactly, down to the capital in one "Stop". Unload and Terminate each send a stop,
    // hence the same text twice at the end.
    EXPECT_EQ(f.mci.commands, (std::vector<std::string>{
                                  "play kungfu.mid",
                                  "stop kungfu.mid",
                                  "play " + dir + "uyworld.mid",
                                  "Stop " + dir + "uyworld.mid",
                                  "play " + dir + "haruumi1.mid",
                                  "stop " + dir + "haruumi1.mid",
                                  "stop " + dir + "haruumi1.mid",
                              }));
    EXPECT_EQ(f.game.State.MciCommand, f.mci.commands.back());
    EXPECT_EQ(f.game.State.MciResult, "263");
}

TEST(MediaCommands, ResultCodesAreKeptAsPlainDecimalText) {
    // The largest code would read -1 if it passed through a signed 32-bit number.
    for (const std::uint32_t code : {0u, 4u, 4294967295u}) {
        GameFixture f;
        f.mci.result = code;
        PlayMusic(f.game, "x.mid");
        EXPECT_EQ(f.game.State.MciResult, std::to_string(code));
    }
}

TEST(MediaCommands, Timer2RedrawsOnceAndAsksForTheFocus) {
    GameFixture f;
    frm_main::Form_Load(f.game);
    // The load paints too, so its calls are dropped before the 49 paints of one redraw are
    // counted.
    f.front.calls.clear();
    frm_main::Timer2_Timer(f.game);
    EXPECT_EQ(f.front.Count("paint "), 49u);
    EXPECT_FALSE(f.game.Controls.Timer2Enabled);
    // On a shorter list size() - 2 would wrap around, so the test has to stop here.
    ASSERT_GE(f.front.calls.size(), 2u);
    EXPECT_EQ(f.front.calls[f.front.calls.size() - 2], "Timer2 off");
    EXPECT_EQ(f.front.calls.back(), "focus");
    EXPECT_EQ(f.mci.commands.size(), 1u);
}

}  // namespace
}  // namespace kodarashi
