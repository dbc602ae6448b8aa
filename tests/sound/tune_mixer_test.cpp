// The mixer on its own: synthesizers summed with their effects, a stop's fade, the offline render.
#include "sound/tune_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace kodarashi {
namespace {

// A stand-in synthesizer: a steady level on each of its dry outputs and effects sends, and how
// many frames it was asked for.
struct FakeSynth {
    float dry = 0.0f;
    float reverb = 0.0f;
    float chorus = 0.0f;
    long frames = 0;
};

fluid_synth_t* Handle(FakeSynth& synth) { return reinterpret_cast<fluid_synth_t*>(&synth); }

// fluid_synth_process as the mixer calls it: two dry outputs, then reverb and chorus pairs.
int FakeProcess(fluid_synth_t* handle, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto& synth = *reinterpret_cast<FakeSynth*>(handle);
    synth.frames += len;
    for (int i = 0; i < len; ++i) {
        for (int c = 0; c < nout; ++c) out[c][i] += synth.dry;
        for (int c = 0; c < nfx; ++c) fx[c][i] += c < 2 ? synth.reverb : synth.chorus;
    }
    return FLUID_OK;
}

FluidApi FakeApi() {
    FluidApi api;
    api.fluid_synth_process = &FakeProcess;
    return api;
}

class TuneMixerTest : public ::testing::Test {
protected:
    TuneMixerTest() { mixer_.Use(api_); }

    std::vector<float> Render(std::size_t frames) {
        std::vector<float> left(frames, 9.0f), right(frames, 9.0f);
        mixer_.Render(left, right);
        EXPECT_EQ(left, right);
        return left;
    }

    const FluidApi api_ = FakeApi();
    TuneMixer mixer_;
};

TEST_F(TuneMixerTest, SumsEverySynthesizerWithItsEffectsFoldedIntoBothChannels) {
    EXPECT_EQ(Render(4), std::vector<float>(4, 0.0f)) << "nothing in the mix: silence, over what was there";
    FakeSynth a{0.25f, 0.125f, 0.0625f}, b{0.5f};
    mixer_.Add(Handle(a));
    mixer_.Add(Handle(b));
    EXPECT_EQ(Render(3), std::vector<float>(3, 0.25f + 0.125f + 0.0625f + 0.5f));
    mixer_.Remove(Handle(a));
    EXPECT_EQ(Render(3), std::vector<float>(3, 0.5f));
}

// A stop once cut the tune at a sample: its last level jumped to zero, an audible tick.
TEST_F(TuneMixerTest, AStoppedSynthesizerFallsInAStraightLineToNothingOverTheFade) {
    FakeSynth stopped{1.0f}, going{0.5f};
    mixer_.Add(Handle(stopped));
    mixer_.Add(Handle(going));
    Render(100);
    mixer_.Fade(Handle(stopped));
    // Rendered ahead, so the stopped synthesizer can be deleted before the next one is made.
    EXPECT_EQ(stopped.frames, 100 + kFadeFrames);
    EXPECT_TRUE(mixer_.FadesPlaying());
    mixer_.Fade(Handle(stopped));
    EXPECT_EQ(stopped.frames, 100 + kFadeFrames) << "out of the mix: no second fade";
    // In pieces that do not line up with the mixer's own buffer, as an audio thread asks.
    std::vector<float> faded;
    for (std::size_t piece : {1u, 300u, 777u, 2000u}) {
        const std::vector<float> part = Render(piece);
        faded.insert(faded.end(), part.begin(), part.end());
    }
    for (std::size_t i = 0; i < faded.size(); ++i) {
        const double gain = static_cast<int>(i) < kFadeFrames
                                ? static_cast<double>(kFadeFrames - static_cast<int>(i)) / kFadeFrames
                                : 0;
        ASSERT_NEAR(faded[i], 0.5 + gain, 1e-6) << "frame " << i;
    }
    EXPECT_EQ(faded[0], 1.5f) << "the fade begins at the level the tune had";
    EXPECT_FALSE(mixer_.FadesPlaying());
    EXPECT_EQ(stopped.frames, 100 + kFadeFrames) << "a faded synthesizer is no longer run";
    EXPECT_FALSE(mixer_.AllFaded());
}

// Two stops in the middle of a fade: each fade starts at the next frame, and they add up.
TEST_F(TuneMixerTest, AFadeBegunWhileAnotherPlaysAddsToItsRest) {
    FakeSynth a{1.0f}, b{1.0f};
    mixer_.Add(Handle(a));
    mixer_.Add(Handle(b));
    mixer_.Fade(Handle(a));
    Render(kFadeFrames / 2);
    mixer_.Fade(Handle(b));
    const std::vector<float> rest = Render(kFadeFrames + 10);
    EXPECT_NEAR(rest[0], 0.5 + 1.0, 1e-4);
    EXPECT_NEAR(rest[kFadeFrames / 2], 0.5, 1e-4);
    EXPECT_EQ(rest[kFadeFrames - 1], 1.0f / kFadeFrames);
    EXPECT_EQ(rest[kFadeFrames], 0.0f);
    EXPECT_TRUE(mixer_.AllFaded());
    mixer_.Add(Handle(a));
    mixer_.Fade(Handle(a));
    // A close right after a stop once found nothing in the mix and cut the fade off.
    EXPECT_TRUE(mixer_.FadeAll()) << "the fade alone is in the mix";
    EXPECT_FALSE(mixer_.AllFaded());
    mixer_.DropFades();
    EXPECT_TRUE(mixer_.AllFaded());
    EXPECT_FALSE(mixer_.FadesPlaying());
    EXPECT_EQ(Render(4), std::vector<float>(4, 0.0f)) << "a dropped fade is not heard";
}

TEST_F(TuneMixerTest, FadeAllFadesWhatIsNotFadingAlready) {
    EXPECT_FALSE(mixer_.FadeAll()) << "nothing in the mix";
    EXPECT_TRUE(mixer_.AllFaded());
    FakeSynth a{1.0f}, b{1.0f};
    mixer_.Add(Handle(a));
    mixer_.Add(Handle(b));
    mixer_.Fade(Handle(a));
    Render(kFadeFrames / 2);
    EXPECT_TRUE(mixer_.FadeAll());
    const std::vector<float> rest = Render(kFadeFrames);
    // a has half its fade left, b the whole of it.
    EXPECT_NEAR(rest[0], 0.5 + 1.0, 1e-4);
    EXPECT_NEAR(rest[kFadeFrames / 2], 0.5, 1e-4);
    EXPECT_EQ(rest[kFadeFrames - 1], 1.0f / kFadeFrames);
    EXPECT_TRUE(mixer_.AllFaded());
    mixer_.Clear();
    EXPECT_FALSE(mixer_.FadeAll());
}

TEST_F(TuneMixerTest, AnOfflineRenderLongerThanOneCallOfTheSynthesizerRendersEveryFrame) {
    FakeSynth a{0.25f};
    mixer_.Add(Handle(a));
    const std::size_t frames = (1u << 16) * 2 + 5;
    const std::vector<float> out = Render(frames);
    EXPECT_EQ(a.frames, static_cast<long>(frames));
    EXPECT_EQ(out, std::vector<float>(frames, 0.25f));
}

TEST_F(TuneMixerTest, WhileAnAudioThreadDrivesTheMixTheOfflineRenderIsSilentAndAdvancesNothing) {
    FakeSynth a{0.25f};
    mixer_.Add(Handle(a));
    mixer_.SetDriven(true);
    EXPECT_EQ(Render(10), std::vector<float>(10, 0.0f));
    EXPECT_EQ(a.frames, 0);
    // The audio thread's own mix adds into the zeroed buffers the driver hands it.
    std::vector<float> left(8, 0.0f), right(8, 0.0f);
    mixer_.Mix(8, left.data(), right.data());
    EXPECT_EQ(left, std::vector<float>(8, 0.25f));
    EXPECT_EQ(right, left);
    mixer_.SetDriven(false);
    EXPECT_EQ(Render(2), std::vector<float>(2, 0.25f));
}

}  // namespace
}  // namespace kodarashi
