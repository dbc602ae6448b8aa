// The random numbers and the clock the rules draw from, behind a seam tests can script.
#pragma once

#include <cstdint>
#include <random>

namespace kodarashi {

class Random {
public:
    virtual ~Random() = default;
    // Time of day in seconds since midnight, with its fraction.
    virtual double Timer() = 0;
    virtual void Randomize(double seed) = 0;
    // Uniform in [0, 1): never 1.0, so a draw times n always floors below n.
    virtual double Rnd() = 0;
};

// Spreads values that differ only in low bits (neighbouring clock readings) over all 64 bits, so
// consecutive reseeds start far apart.
std::uint64_t MixBits(std::uint64_t x);
// The bits of a clock reading, as an engine's seed.
std::uint64_t SeedBits(double seed);
// The system clock's time of day in seconds since midnight, with its fraction.
double SystemTimeOfDay();
// A draw in [0, 1) from the engine's top 53 bits.
double UnitDraw(std::mt19937_64& engine);

class ClockRandom final : public Random {
public:
    ClockRandom();
    double Timer() override;
    void Randomize(double seed) override;
    double Rnd() override;

private:
    std::mt19937_64 engine_;
};

}  // namespace kodarashi
