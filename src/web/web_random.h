// The web edition's random source: every reseed starts a fresh stream, whatever the clock's resolution.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

#include "world/random.h"

namespace kodarashi {

// A browser's clock moves once a millisecond (or less often, where it is coarsened against timing
// attacks), and Scroll_Place reseeds from it before every attempt: a generator reset by the
// reading alone would repeat a failed attempt until the clock moved, and favour some cells. Each
// reseed here mixes the reading with the count of reseeds so far and with entropy taken once.
class WebRandom final : public Random {
public:
    using Clock = std::function<double()>;
    // clock: the time of day in seconds since midnight; empty for the system clock.
    explicit WebRandom(std::uint64_t entropy, Clock clock = {});

    double Timer() override;
    void Randomize(double seed) override;
    double Rnd() override;

private:
    std::mt19937_64 engine_;
    std::uint64_t entropy_;
    std::uint64_t reseeds_ = 0;
    Clock clock_;
};

// Entropy from the platform (the browser's crypto source under emscripten).
std::uint64_t PlatformEntropy();

}  // namespace kodarashi
