// The audio device on its own, over a stand-in for FluidSynth's drivers: which driver opens, the
// output seen gone, opened again, and the fade before a close.
#include "sound/audio_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kodarashi {
namespace {

using namespace std::chrono_literals;

// The drivers a FluidSynth build has, those that open on this machine, and what was done with them.
struct Drivers {
    // Offered as the options of "audio.driver", in this order.
    std::vector<std::string> builtIn;
    // The drivers that open when tried; a test changes this midway to make an output vanish or
    // return.
    std::set<std::string> opening;
    // The last value set for "audio.driver". FakeNewDriver reads it here, since the settings
    // pointer is ignored.
    std::string chosen;
    // One entry for each attempt, failed ones included, so that tests can check both order and
    // number.
    std::vector<std::string> tried;
    int deleted = 0;
    // The callback and its argument as the device handed them over, kept so that MixOnce can play
    // the audio thread.
    fluid_audio_func_t mix = nullptr;
    void* data = nullptr;
};
// Global because the API table holds plain function pointers, which can carry no state of their
// own.
Drivers drivers;
// Only its address is used, as a driver handle that is not null.
int driverObject = 0;

void FakeForeachOption(fluid_settings_t*, const char* name, void* data, fluid_settings_foreach_option_t func) {
    if (std::string(name) == "audio.driver") {
        for (const std::string& option : drivers.builtIn) func(data, name, option.c_str());
    }
}

int FakeSetString(fluid_settings_t*, const char* name, const char* value) {
    if (std::string(name) == "audio.driver") drivers.chosen = value;
    return FLUID_OK;
}

fluid_audio_driver_t* FakeNewDriver(fluid_settings_t*, fluid_audio_func_t mix, void* data) {
    drivers.tried.push_back(drivers.chosen);
    // The attempt is already recorded above. A null driver is how FluidSynth reports that an
    // output would not open.
    if (drivers.opening.count(drivers.chosen) == 0) return nullptr;
    drivers.mix = mix;
    drivers.data = data;
    return reinterpret_cast<fluid_audio_driver_t*>(&driverObject);
}

void FakeDeleteDriver(fluid_audio_driver_t*) { ++drivers.deleted; }

// A synthesizer of a steady level.
int FakeProcess(fluid_synth_t*, int len, int, float*[], int nout, float* out[]) {
    // Adds to the buffers instead of overwriting them, as the real call does, so several
    // synthesizers sum: one gives 0.5, two would give 1.0.
    for (int c = 0; c < nout; ++c) {
        for (int i = 0; i < len; ++i) out[c][i] += 0.5f;
    }
    return FLUID_OK;
}

FluidApi FakeApi() {
    FluidApi api;
    api.fluid_settings_foreach_option = &FakeForeachOption;
    api.fluid_settings_setstr = &FakeSetString;
    api.new_fluid_audio_driver2 = &FakeNewDriver;
    api.delete_fluid_audio_driver = &FakeDeleteDriver;
    api.fluid_synth_process = &FakeProcess;
    return api;
}

// Puts a real mixer and device over the fake library. Time, the error count and the stop request
// are plain members that a test changes by hand, so the limits can be checked to the nanosecond
// without waiting.
class AudioDeviceTest : public ::testing::Test {
protected:
    AudioDeviceTest() {
        // The recorder outlives each fixture, so it is emptied here, or one test would see the
        // attempts of another.
        drivers = Drivers{};
        drivers.builtIn = {"alsa", "pulseaudio", "jack"};
        mixer_.Use(api_);
        device_.Use(api_, nullptr);
    }

    // What the driver's audio thread does once a period.
    float MixOnce(int frames = 64) {
        // The buffers start at zero, so what comes back was put there by the mix. A driver must
        // have opened before this is called, since the callback is null until then.
        std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
        float* out[2] = {left.data(), right.data()};
        drivers.mix(drivers.data, frames, 0, nullptr, 2, out);
        return left.back();
    }

    // True when the offline render produced sound. The mixer does so only while no driver is open,
    // so this also shows whether the device has claimed or released the mix.
    bool RendersOffline() {
        std::vector<float> left(4), right(4);
        mixer_.Render(left, right);
        return left.back() != 0.0f;
    }

    const FluidApi api_ = FakeApi();
    TuneMixer mixer_;
    // In nanoseconds.
    std::int64_t now_ = 1'000'000'000;
    std::uint64_t errors_ = 0;
    bool stopping_ = false;
    // Declared after the mixer and the values its callbacks read, so that it is destroyed before
    // them. The callbacks read the members afresh, so a change in a test is seen at the device's
    // next call.
    AudioDevice device_{{"pipewire", "pulseaudio", "alsa"},
                        mixer_,
                        [this] { return stopping_; },
                        {[this] { return now_; }, [this] { return errors_; }}};
    // Its address stands for a synthesizer; FakeProcess never looks at it.
    int synth_ = 0;
};

TEST_F(AudioDeviceTest, OpensTheFirstDriverOfTheListThatTheLibraryHasAndThatOpens) {
    drivers.opening = {"alsa"};
    mixer_.Add(reinterpret_cast<fluid_synth_t*>(&synth_));
    EXPECT_TRUE(RendersOffline());
    device_.Open();
    // The device's own order counts, not the library's, which has alsa first: pulseaudio is tried,
    // fails, and alsa follows.
    EXPECT_EQ(drivers.tried, (std::vector<std::string>{"pulseaudio", "alsa"})) << "pipewire is not built in";
    EXPECT_TRUE(device_.IsOpen());
    EXPECT_FALSE(device_.Absent());
    EXPECT_TRUE(device_.HasWorked());
    // Its thread mixes the tunes, and the offline render leaves the timeline to it.
    EXPECT_EQ(MixOnce(), 0.5f);
    EXPECT_FALSE(RendersOffline());
    device_.Close();
    EXPECT_FALSE(device_.IsOpen());
    EXPECT_EQ(drivers.deleted, 1);
    EXPECT_TRUE(RendersOffline());
    device_.Close();
    EXPECT_EQ(drivers.deleted, 1) << "closed once";
}

TEST_F(AudioDeviceTest, WithoutAnOutputItIsAbsentAndKeepTriesNothing) {
    device_.Open();
    EXPECT_FALSE(device_.IsOpen());
    EXPECT_TRUE(device_.Absent());
    EXPECT_FALSE(device_.HasWorked());
    mixer_.Add(reinterpret_cast<fluid_synth_t*>(&synth_));
    EXPECT_TRUE(RendersOffline()) << "no audio thread drives the mix";
    // Open has already tried the built-in drivers of the list; only attempts made by Keep are to
    // be counted.
    drivers.tried.clear();
    device_.Keep();
    // Ten seconds, far beyond the reopen interval, so the interval cannot be what holds Keep back.
    now_ += 10'000'000'000;
    device_.Keep();
    EXPECT_TRUE(drivers.tried.empty()) << "no driver has ever opened";
}

TEST_F(AudioDeviceTest, AClosingGameTriesNoDriver) {
    // Both would open, so only the stop request can explain that none is tried.
    drivers.opening = {"alsa", "pulseaudio"};
    stopping_ = true;
    device_.Open();
    EXPECT_TRUE(drivers.tried.empty());
    EXPECT_TRUE(device_.Absent());
}

TEST_F(AudioDeviceTest, AnOutputIsGoneOnceSilentForASecondOrOnceItsThreadReportsAnError) {
    drivers.opening = {"pulseaudio"};
    EXPECT_FALSE(device_.Gone()) << "no driver, nothing gone";
    device_.Open();
    // Nothing has been mixed yet, so the silence counts from the opening. Exactly kSilence is
    // still allowed; one nanosecond more is not.
    now_ += std::chrono::nanoseconds(AudioDevice::kSilence).count();
    EXPECT_FALSE(device_.Gone());
    now_ += 1;
    EXPECT_TRUE(device_.Gone());
    MixOnce();
    EXPECT_FALSE(device_.Gone()) << "it asked for sound again";
    // The clock has not moved since the mix, so only the error can make the output gone.
    ++errors_;
    EXPECT_TRUE(device_.Gone());
}

// A sound server restarting: its driver alone is opened again (another would take the card from
// it), at once, then every quarter second until it opens.
TEST_F(AudioDeviceTest, KeepOpensTheDriverThatWorkedAgainAtOnceThenEveryQuarterSecond) {
    drivers.opening = {"pulseaudio"};
    device_.Open();
    device_.Keep();
    EXPECT_EQ(drivers.tried, (std::vector<std::string>{"pulseaudio"})) << "an output that is there is kept";
    // alsa would open now, yet it must not appear among the attempts below.
    drivers.opening = {"alsa"};  // the server has gone
    ++errors_;
    // This one call sees the error, deletes the driver and tries it again, with no time passing;
    // the attempt fails.
    device_.Keep();
    EXPECT_EQ(drivers.deleted, 1);
    EXPECT_EQ(drivers.tried, (std::vector<std::string>{"pulseaudio", "pulseaudio"}));
    EXPECT_FALSE(device_.IsOpen());
    EXPECT_TRUE(device_.Absent());
    const auto quarter = std::chrono::nanoseconds(AudioDevice::kReopenInterval).count();
    // One nanosecond short of the interval nothing is tried; at the full interval it is.
    now_ += quarter - 1;
    device_.Keep();
    EXPECT_EQ(drivers.tried.size(), 2u);
    now_ += 1;
    device_.Keep();
    EXPECT_EQ(drivers.tried.size(), 3u);
    drivers.opening = {"pulseaudio"};  // the server is back
    // The interval runs from the last failed attempt, not from the loss of the output.
    now_ += quarter;
    device_.Keep();
    EXPECT_EQ(drivers.tried, (std::vector<std::string>{"pulseaudio", "pulseaudio", "pulseaudio", "pulseaudio"}));
    EXPECT_TRUE(device_.IsOpen());
    EXPECT_FALSE(device_.Absent());
    // The error count still stands at 1, so an opened driver must be judged by errors newer than
    // its opening.
    EXPECT_FALSE(device_.Gone());
}

TEST_F(AudioDeviceTest, FadeOutWaitsForTheFadesAndTheQueuedSoundOrItsBound) {
    drivers.opening = {"alsa"};
    // Measured on the real clock, because FadeOut really waits while now_ stands still.
    const auto timed = [&](std::chrono::milliseconds bound) {
        const auto start = std::chrono::steady_clock::now();
        device_.FadeOut(bound);
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_LT(timed(600ms), 50ms) << "no driver";
    device_.Open();
    EXPECT_LT(timed(600ms), 50ms) << "nothing in the mix";

    // An output that takes no more sound: the bound.
    mixer_.Add(reinterpret_cast<fluid_synth_t*>(&synth_));
    // Nobody calls MixOnce here, so the fade cannot advance and only the bound ends the wait.
    const auto held = timed(100ms);
    EXPECT_GE(held, 100ms);
    EXPECT_LT(held, 300ms);
    EXPECT_FALSE(mixer_.AllFaded());

    // One that mixes: the fade's 40 ms, then what its two periods of 93 ms still hold.
    mixer_.Clear();
    mixer_.Add(reinterpret_cast<fluid_synth_t*>(&synth_));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done) {
            MixOnce(256);
            std::this_thread::sleep_for(2ms);
        }
    });
    const auto faded = timed(600ms);
    // The thread must be joined before the fixture goes, as it mixes through the fixture's
    // members.
    done = true;
    audio.join();
    EXPECT_TRUE(mixer_.AllFaded());
    // 40 ms and two periods of 93 ms make 226 ms, so 200 ms leaves some slack. Staying under 600
    // ms shows that the bound did not end the wait.
    EXPECT_GE(faded, 200ms);
    EXPECT_LT(faded, 600ms);
    EXPECT_TRUE(device_.IsOpen()) << "the close is the caller's";
}

}  // namespace
}  // namespace kodarashi
