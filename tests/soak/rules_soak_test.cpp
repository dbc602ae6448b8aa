// A million random keys and ticks through the rules, every invariant checked after each one.
#include <gtest/gtest.h>

#include "event_mix.h"
#include "fakes.h"
#include "invariants.h"
#include "play/countdown.h"
#include "play/keys.h"
#include "play/window_events.h"

namespace kodarashi::soak {
namespace {

// Drives the rules directly, without a window. The game is loaded and its start checked, then each
// event from the mix goes to the timer or key handler and is checked before the next is drawn. The
// mix reads the live game state, so a seed replays a run only if the game behaves the same.
TEST(RulesSoak, EveryInvariantHoldsAfterEachOfAMillionEvents) {
    const std::uint32_t seed = SoakSeed();
    const long events = SoakEvents(1'000'000, 500'000);
    SCOPED_TRACE("KODARASHI_SOAK_SEED=" + std::to_string(seed));

    fakes::RecordingMci mci;
    ClockRandom random;
    Game game(mci, random, "/opt/kodarashi");
    frm_main::Form_Load(game);
    Invariants invariants(game, mci.commands);
    ASSERT_EQ(invariants.CheckStart(), "");

    EventMix mix(seed);
    for (long i = 0; i < events; ++i) {
        const Event event = mix.Next(game.State, game.Controls.Timer1Enabled);
        if (event.tick) {
            Timer1_Timer(game);
        } else {
            Form_KeyPress(game, event.key);
        }
        const std::string fault = invariants.Check(event);
        // Stops at the first fault, since later checks would compare against an outdated state.
        if (!fault.empty()) FAIL() << "event " << i << " (" << Describe(event) << "): " << fault;
    }

    ExpectEveryEnding(invariants.outcomes(), events);
    EXPECT_GT(invariants.outcomes().pickups, 0);
}

}  // namespace
}  // namespace kodarashi::soak
