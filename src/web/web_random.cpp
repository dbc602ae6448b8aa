// The web edition's random source: the clock reading, a reseed count and entropy, mixed.
#include "web/web_random.h"

#include <utility>

namespace kodarashi {

WebRandom::WebRandom(std::uint64_t entropy, Clock clock) : entropy_(entropy), clock_(std::move(clock)) {
    Randomize(Timer());
}

double WebRandom::Timer() { return clock_ ? clock_() : SystemTimeOfDay(); }

void WebRandom::Randomize(double seed) {
    ++reseeds_;
    engine_.seed(MixBits(SeedBits(seed) ^ MixBits(entropy_ + MixBits(reseeds_))));
}

double WebRandom::Rnd() { return UnitDraw(engine_); }

std::uint64_t PlatformEntropy() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ std::uint64_t{device()};
}

}  // namespace kodarashi
