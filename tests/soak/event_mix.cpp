// Weighted random keys and ticks for the soaks, with a player's pull towards the scroll and home.
#include "event_mix.h"

#include <cstdlib>
#include <deque>
#include <limits>
#include <utility>

#include "island.h"

namespace kodarashi::soak {

namespace {

// Turns one random engine into a replayable stream of ticks and keys. Next picks a band from a
// draw and, for a guided walking key, asks StepTowards, which compares the player's four
// neighbours in a table of walking distances. Fill builds such a table by breadth-first search
// outward from the target, leaving this value in cells it cannot reach. The tables are kept
// between calls: the scroll's until the scroll lies elsewhere, the village's for good.
constexpr int kFar = std::numeric_limits<int>::max();

struct Step {
    int row;
    int column;
    std::int16_t key;
};
constexpr Step kSteps[] = {{-1, 0, '8'}, {1, 0, '2'}, {0, -1, '4'}, {0, 1, '6'}};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    // The text must be a number to its last character, so "500k" gives the fallback. Base 0 also
    // reads prefixes: "0x10" is 16 and "010" is 8.
    const long value = std::strtol(text, &end, 0);
    return *end == '\0' ? value : fallback;
}

}  // namespace

std::string Describe(const Event& event) {
    if (event.tick) return "tick";
    return "key " + std::to_string(event.key);
}

std::uint32_t SoakSeed() { return static_cast<std::uint32_t>(EnvNumber("KODARASHI_SOAK_SEED", 20240611)); }

long SoakEvents(long normal, long sanitized) {
    return EnvNumber("KODARASHI_SOAK_EVENTS", kSanitized ? sanitized : normal);
}

EventMix::EventMix(std::uint32_t seed) : engine_(seed) { DrawGuidedShare(); }

void EventMix::DrawGuidedShare() {
    constexpr int kGuidedShares[] = {0, 1000, 2500};
    // The share counts against all events, so 2500 is a quarter of them, or about 36% of the 7000
    // walking keys.
    guidedShare_ = kGuidedShares[engine_() % 3];
}

void EventMix::Fill(Distances& distances, const GameState& state, char target) {
    for (auto& row : distances) row.fill(kFar);
    std::deque<std::pair<int, int>> open;
    for (int row = 0; row < 36; ++row) {
        for (int column = 1; column <= 46; ++column) {
            if (CellAt(state, row, column) != target) continue;
            distances[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = 0;
            open.emplace_back(row, column);
        }
    }
    while (!open.empty()) {
        const auto [row, column] = open.front();
        open.pop_front();
        const int next = distances[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] + 1;
        for (const Step& step : kSteps) {
            const int r = row + step.row;
            const int c = column + step.column;
            // CellAt gives '\0' off the map, which is not walkable, so this test also keeps the
            // search from indexing outside the rows.
            if (!Walkable(CellAt(state, r, c))) continue;
            int& known = distances[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // Only a shorter way is queued, which ends the search: the target at 0 gives its
            // neighbour 1, and that neighbour's offer of 2 back to the target is refused.
            if (known <= next) continue;
            known = next;
            open.emplace_back(r, c);
        }
    }
}

std::int16_t EventMix::StepTowards(const GameState& state) {
    const Distances* distances = nullptr;
    if (state.HasScroll == 0) {
        for (int row = 0; row < 36 && distances == nullptr; ++row) {
            const auto at = state.Map[static_cast<std::size_t>(row)].find('N');
            if (at == std::string::npos) continue;
            const int column = static_cast<int>(at) + 1;
            if (row != scrollRow_ || column != scrollColumn_) {
                scrollRow_ = row;
                scrollColumn_ = column;
                Fill(toScroll_, state, 'N');
            }
            distances = &toScroll_;
        }
    } else {
        // One fill is enough: the scroll moves between games, but it and the grass it lies on are
        // both walkable, so distances to the village stay the same.
        if (!villageKnown_) Fill(toVillage_, state, 'U');
        villageKnown_ = true;
        distances = &toVillage_;
    }
    // This random key stands when there is no table or no neighbour can reach the target. Among
    // equally near neighbours the first in kSteps wins.
    std::int16_t best = kSteps[engine_() % 4].key;
    if (distances == nullptr) return best;
    int bestDistance = kFar;
    for (const Step& step : kSteps) {
        const int r = state.PlayerY + 1 + step.row;
        const int c = state.PlayerX + 1 + step.column;
        if (r < 0 || r >= 36 || c < 1 || c > 46 || !Walkable(CellAt(state, r, c))) continue;
        const int d = (*distances)[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (d < bestDistance) {
            bestDistance = d;
            best = step.key;
        }
    }
    return best;
}

Event EventMix::Next(const GameState& state, bool countdownRunning) {
    // Shares in basis points, hundredths of a percent.
    constexpr int kTick = 800;
    constexpr int kMoves = 7000;
    constexpr int kTalkUpper = 500;
    constexpr int kTalkLower = 200;
    constexpr int kEnter = 3;
    constexpr int kEnterAfterTheEnd = 100;  // a player soon starts again once a game is over

    // Each band that misses takes its share off p, so p then counts from the start of the next
    // band. A draw of 8501 becomes 7701, 701, 201 and then 1, which is below kEnter and gives
    // Enter.
    int p = basisPoint_(engine_);
    Event event;
    if (p < kTick) {
        if (countdownRunning) {
            event.tick = true;
            return event;
        }
        // A stopped countdown must get no tick, so its 8% of events become keys: 1% Enter and 7%
        // blind steps.
        event.key = p < kEnterAfterTheEnd ? 13 : kSteps[engine_() % 4].key;
    } else if ((p -= kTick) < kMoves) {
        const bool guided = countdownRunning && p < guidedShare_;
        event.key = guided ? StepTowards(state) : kSteps[engine_() % 4].key;
    } else if ((p -= kMoves) < kTalkUpper) {
        event.key = 'T';
    } else if ((p -= kTalkUpper) < kTalkLower) {
        event.key = 't';
    } else if ((p -= kTalkLower) < kEnter) {
        event.key = 13;
    } else {
        event.key = static_cast<std::int16_t>(engine_() % 256);
    }
    // Tested after all the bands because a random character code can be 13 too.
    if (event.key == 13) DrawGuidedShare();
    return event;
}

}  // namespace kodarashi::soak
