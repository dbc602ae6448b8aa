// The web edition's random source: the clock reading, a reseed count and entropy, mixed.
#include "web/web_random.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace kodarashi {

namespace {

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double SystemTimeOfDay() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto day = duration_cast<microseconds>(hours{24}).count();
    const auto us = duration_cast<microseconds>(now).count() % day;
    return static_cast<double>(us) / 1e6;
}

}  // namespace

WebRandom::WebRandom(std::uint64_t entropy, Clock clock) : entropy_(entropy), clock_(std::move(clock)) {
    Randomize(Timer());
}

double WebRandom::Timer() { return clock_ ? clock_() : SystemTimeOfDay(); }

void WebRandom::Randomize(double seed) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    ++reseeds_;
    engine_.seed(Mix(bits ^ Mix(entropy_ + Mix(reseeds_))));
}

double WebRandom::Rnd() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

std::uint64_t PlatformEntropy() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ std::uint64_t{device()};
}

}  // namespace kodarashi
