// Loudness as listeners and broadcasters measure it (ITU-R BS.1770): K-weighted, gated
// integrated loudness in LUFS, and the true peak from a 4x oversampled signal in dBTP.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace kodarashi::loudness {

// One direct-form I biquad, normalised so a0 = 1.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The K-weighting's two stages, a high shelf (the head's effect) and a high pass (the ear's
// loss of bass), designed from their analogue prototypes so they fit any sample rate: at
// 48 kHz they give the standard's published coefficients.
inline std::vector<Biquad> KWeighting(double rate) {
    const double pi = std::numbers::pi;
    std::vector<Biquad> stages;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(pi * f0 / rate), vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416), a0 = 1 + k / q + k * k;
        stages.push_back({(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                          2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0});
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(pi * f0 / rate), a0 = 1 + k / q + k * k;
        stages.push_back({1.0, -2.0, 1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0});
    }
    return stages;
}

// The signal as small speakers give it: a 4th-order Butterworth high pass (two biquads), so a
// tune's loudness can be measured without what a laptop cannot play.
inline std::vector<float> HighPassed(const std::vector<float>& x, double rate, double cornerHz) {
    const double k = std::tan(std::numbers::pi * cornerHz / rate);
    std::vector<Biquad> stages;
    for (const double q : {0.5411961001461970, 1.3065629648763766}) {
        const double a0 = 1 + k / q + k * k;
        stages.push_back({1 / a0, -2 / a0, 1 / a0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0});
    }
    std::vector<float> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        double y = x[i];
        for (auto& f : stages) y = f(y);
        out[i] = static_cast<float>(y);
    }
    return out;
}

// Integrated loudness of a stereo signal in LUFS: 400 ms blocks every 100 ms, gated at
// -70 LUFS and then 10 LU under the loudness of the blocks that pass. -300 for silence.
inline double IntegratedLufs(const std::vector<float>& left, const std::vector<float>& right, double rate) {
    const std::size_t frames = std::min(left.size(), right.size());
    const auto step = static_cast<std::size_t>(rate / 10);
    const std::size_t blockSteps = 4;
    // Sum of squares of the weighted signal over each 100 ms step, both channels.
    std::vector<double> steps;
    std::vector<Biquad> l = KWeighting(rate), r = KWeighting(rate);
    double sum = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        double x = left[i], y = right[i];
        for (auto& f : l) x = f(x);
        for (auto& f : r) y = f(y);
        sum += x * x + y * y;
        if ((i + 1) % step == 0) {
            steps.push_back(sum);
            sum = 0;
        }
    }
    auto lufs = [](double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare + 1e-300); };
    std::vector<double> blocks;  // mean square of each block
    for (std::size_t i = 0; i + blockSteps <= steps.size(); ++i) {
        double s = 0;
        for (std::size_t k = 0; k < blockSteps; ++k) s += steps[i + k];
        blocks.push_back(s / static_cast<double>(step * blockSteps));
    }
    auto gatedMean = [&](double gate) {
        double s = 0;
        std::size_t n = 0;
        for (const double b : blocks) {
            if (lufs(b) > gate) {
                s += b;
                ++n;
            }
        }
        return n ? s / static_cast<double>(n) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0) return -300.0;
    const double relative = gatedMean(lufs(absolute) - 10.0);
    return relative > 0 ? lufs(relative) : -300.0;
}

// The highest level between and at the samples, in dBTP: each channel upsampled four times
// by a Kaiser-windowed sinc, which catches the overs a reconstruction filter makes.
inline double TruePeakDb(const std::vector<float>& left, const std::vector<float>& right) {
    constexpr int kFactor = 4, kHalf = 24;  // taps each side of a point, at the input rate
    constexpr double kBeta = 8.0;
    auto bessel0 = [](double x) {
        double term = 1, sum = 1;
        for (int k = 1; k < 40; ++k) {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
        }
        return sum;
    };
    // phase p (1..3) sits p/4 of a sample after input sample n; taps n-kHalf+1 .. n+kHalf.
    double taps[kFactor][2 * kHalf];
    for (int p = 1; p < kFactor; ++p) {
        for (int k = 0; k < 2 * kHalf; ++k) {
            const double t = static_cast<double>(k - kHalf + 1) - static_cast<double>(p) / kFactor;
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double u = t / kHalf;
            const double window = bessel0(kBeta * std::sqrt(std::max(0.0, 1 - u * u))) / bessel0(kBeta);
            taps[p][k] = sinc * window;
        }
    }
    double peak = 0;
    for (const std::vector<float>* channel : {&left, &right}) {
        const std::vector<float>& x = *channel;
        const auto n = static_cast<std::ptrdiff_t>(x.size());
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            peak = std::max(peak, std::fabs(double{x[i]}));
            for (int p = 1; p < kFactor; ++p) {
                double y = 0;
                for (int k = 0; k < 2 * kHalf; ++k) {
                    const std::ptrdiff_t j = i - kHalf + 1 + k;
                    if (j >= 0 && j < n) y += taps[p][k] * x[j];
                }
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    return 20.0 * std::log10(peak + 1e-30);
}

}  // namespace kodarashi::loudness
