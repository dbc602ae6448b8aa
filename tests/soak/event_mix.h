// The soaks' source of events: weighted keys and clock ticks, steered now and then like a player.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "game/game_state.h"

namespace kodarashi::soak {

struct Event {
    bool tick = false;     // a countdown tick rather than a key
    std::int16_t key = 0;  // the character code of a key, 0 to 255
};

std::string Describe(const Event& event);

// KODARASHI_SOAK_SEED when set, else a fixed default, so a failure can be replayed.
std::uint32_t SoakSeed();
// KODARASHI_SOAK_EVENTS when set; otherwise `normal`, or `sanitized` in a sanitizer build,
// where every event costs several times more.
long SoakEvents(long normal, long sanitized);

// Most events are the four walking keys and the talk key; the rest are any character
// code, Enter, and ticks while the countdown runs. A share of the walking keys, drawn
// afresh for each game (none, some or many), heads for the scroll and then for the village
// along a shortest path: a blind walk over the island would almost never carry the scroll
// home before the countdown ends, and the victory has to be reached as well as the defeat.
class EventMix {
public:
    explicit EventMix(std::uint32_t seed);
    // countdownRunning: whether the real timer would fire now.
    Event Next(const GameState& state, bool countdownRunning);

private:
    using Distances = std::array<std::array<int, 48>, 36>;
    void DrawGuidedShare();
    std::int16_t StepTowards(const GameState& state);
    static void Fill(Distances& distances, const GameState& state, char target);

    std::mt19937 engine_;
    std::uniform_int_distribution<int> basisPoint_{0, 9999};
    int guidedShare_ = 0;  // in basis points of all events
    int scrollRow_ = -1;
    int scrollColumn_ = -1;
    Distances toScroll_{};
    Distances toVillage_{};
    bool villageKnown_ = false;
};

}  // namespace kodarashi::soak
