// The web edition's soundfont, cut by tools/sf2_trim from Debian's TimGM6mb: each of the four tunes
// renders through the desktop's own FluidSynth layer exactly as it does with the whole font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "sound/fluid_mci.h"

namespace kodarashi {
namespace {

// Each tune is rendered twice without an audio device, once per soundfont, and the two sample
// arrays must match exactly. Both renderings use the same options and length, so the font is the
// only thing that changes between them.
constexpr double kRate = 44100.0;
constexpr double kSeconds = 30.0;

std::vector<float> Render(const std::string& soundfont, const std::string& tune) {
    FluidMciOptions options;
    options.audioOutput = false;
    options.soundfonts = {soundfont};
    FluidMci mci(options);
    EXPECT_EQ(mci.SendString("play " + std::string(KODARASHI_TUNES_DIR) + "\\" + tune), kMciOk);
    mci.WaitIdle();
    const auto frames = static_cast<std::size_t>(kSeconds * kRate);
    std::vector<float> left(frames), right(frames);
    mci.RenderOffline(left, right);
    // The right channel goes after the left, so one loop can compare both: 30 seconds at 44100 is
    // 1323000 frames a channel, 2646000 samples in all.
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

class TrimmedSoundfont : public ::testing::TestWithParam<const char*> {};

TEST_P(TrimmedSoundfont, RendersTheTuneAsTheWholeFontDoes) {
    const std::vector<float> whole = Render(KODARASHI_FULL_SOUNDFONT, GetParam());
    const std::vector<float> trimmed = Render(KODARASHI_WEB_SOUNDFONT, GetParam());
    ASSERT_EQ(whole.size(), trimmed.size());
    double loudest = 0.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        loudest = std::max(loudest, static_cast<double>(std::abs(whole[i])));
        // Exact comparison, with no tolerance. Differences are counted so that a bad font gives
        // one failure with a number, not one per sample.
        if (whole[i] != trimmed[i]) ++differing;
    }
    // Two silent renderings would match as well, so the tune must also reach a minimum loudness.
    EXPECT_GT(loudest, 0.01) << "the tune is heard at all";
    EXPECT_EQ(differing, 0u) << "samples that differ from the whole font's rendering";
}

INSTANTIATE_TEST_SUITE_P(Tunes, TrimmedSoundfont,
                         ::testing::Values("kungfu.mid", "uyworld.mid", "lnbintro.mid", "haruumi1.mid"));

}  // namespace
}  // namespace kodarashi
