// The real generator: a standard engine reseeded from the full clock reading.
#include "world/random.h"

#include <chrono>
#include <cstring>

namespace kodarashi {

std::uint64_t MixBits(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t SeedBits(double seed) {
    // memcpy rather than std::bit_cast, which the web edition's libc++ 13 lacks.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    return bits;
}

double SystemTimeOfDay() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto day = duration_cast<nanoseconds>(days{1}).count();
    const auto ns = duration_cast<nanoseconds>(now).count() % day;
    return static_cast<double>(ns) / 1e9;
}

double UnitDraw(std::mt19937_64& engine) { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }

ClockRandom::ClockRandom() { Randomize(Timer()); }

double ClockRandom::Timer() { return SystemTimeOfDay(); }

void ClockRandom::Randomize(double seed) { engine_.seed(MixBits(SeedBits(seed))); }

double ClockRandom::Rnd() { return UnitDraw(engine_); }

}  // namespace kodarashi
