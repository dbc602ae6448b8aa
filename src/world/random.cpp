// The real generator: a standard engine reseeded from the full clock reading.
#include "world/random.h"

#include <chrono>
#include <cstring>

namespace kodarashi {

namespace {

// Neighbouring clock readings differ only in low bits; mixing spreads them over
// the whole seed so consecutive reseeds start far apart.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

ClockRandom::ClockRandom() { Randomize(Timer()); }

double ClockRandom::Timer() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto day = duration_cast<nanoseconds>(days{1}).count();
    const auto ns = duration_cast<nanoseconds>(now).count() % day;
    return static_cast<double>(ns) / 1e9;
}

void ClockRandom::Randomize(double seed) {
    // memcpy rather than std::bit_cast, which the web edition's libc++ 13 lacks.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    engine_.seed(Mix(bits));
}

double ClockRandom::Rnd() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

}  // namespace kodarashi
