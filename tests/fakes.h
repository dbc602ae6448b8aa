// Test doubles for the rules' two seams: a media layer that records, a scripted random source.
#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "game/mci.h"
#include "world/random.h"

namespace kodarashi {

// A failed check shows a facing as its number.
inline void PrintTo(Facing facing, std::ostream* out) { *out << static_cast<int>(facing); }

}  // namespace kodarashi

namespace kodarashi::fakes {

class RecordingMci final : public Mci {
public:
    std::uint32_t SendString(std::string_view command) override {
        commands.emplace_back(command);
        return result;
    }
    std::vector<std::string> commands;
    std::uint32_t result = kMciNoSoundOutput;
};

// Hands out the scripted numbers in order, then an even spread over [0, 1); counts reseeds.
class ScriptedRandom final : public Random {
public:
    double Timer() override { return clock += 0.001; }
    void Randomize(double) override { ++reseeds; }
    double Rnd() override {
        ++draws;
        if (values.empty()) {
            fallback += 0.6180339887498949;
            if (fallback >= 1.0) fallback -= 1.0;
            return fallback;
        }
        const double v = values.front();
        values.pop_front();
        return v;
    }
    std::deque<double> values;
    double fallback = 0.0;
    double clock = 43200.0;
    int reseeds = 0;
    int draws = 0;
};

// A game as the window's load would leave it, with its fakes.
struct GameFixture {
    RecordingMci mci;
    ScriptedRandom random;
    Game game{mci, random, "/opt/kodarashi"};
};

inline constexpr std::string_view kNewLine = "\r\n";

}  // namespace kodarashi::fakes
