// The sound output: FluidSynth's audio driver opened, watched for going away, and opened again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sound/fluid_api.h"
#include "sound/synth_settings.h"
#include "sound/tune_mixer.h"

namespace kodarashi {

// The audio thread's periods: each wakes the driver's threads, and at 512 frames a sounding tune
// cost 10 to 20 percent of a core through the sound server, at 4096 (93 ms) a few.
inline constexpr int kPeriodFrames = 4096;
inline constexpr int kPeriods = 2;

// One audio driver at a time, whose thread mixes the TuneMixer. Used by the worker alone.
class AudioDevice {
public:
    // What the device reads of the world, given by tests: a steady clock in nanoseconds, and how
    // many errors FluidSynth has logged off the workers (fluid_api.h).
    struct Watch {
        std::function<std::int64_t()> now;
        std::function<std::uint64_t()> errors;
    };
    // The audio thread asks for sound a period (93 ms) at a time, once its stream has started (a
    // quarter second or more after the open). Silent for a second, the output is gone: its server
    // stopped answering (the thread waits on it), or ended without the driver saying so.
    static constexpr auto kSilence = std::chrono::milliseconds(1000);
    // While a tune sounds with its output gone, how often the output is looked for again.
    static constexpr auto kReopenInterval = std::chrono::milliseconds(250);

    // drivers: tried in this order, names the library lacks skipped; stopping: the game is
    // closing, and no more drivers are tried.
    AudioDevice(std::vector<std::string> drivers, TuneMixer& mixer, std::function<bool()> stopping, Watch watch = {});

    // Before the first Open: the library and the settings the drivers are made with.
    void Use(const FluidApi& fl, fluid_settings_t* settings);

    // Tries each driver until one opens.
    void Open() { Open(drivers_); }
    // Deleting the driver ends its audio thread first, so the synthesizers it mixed may stay.
    void Close();
    // While tunes sound: an output that has gone (a sound server restarted, say) is closed and
    // opened again as soon as it is seen gone, and then every so often; the tunes follow the
    // rendered samples, so they go on from where they were on the new one. Only the driver that
    // worked is tried again: while a sound server restarts, another (ALSA's own device) would
    // take the sound card from it. Nothing before a driver has ever opened.
    void Keep();
    // Every synthesizer in the mix fades out as a stop does, and this returns once the fades have
    // been mixed and the periods queued after them have played (closed with sound in them, the
    // stream would drop to nothing at a sample: a click), or after `bound`, for an output that has
    // stopped taking sound. At once without a driver or anything in the mix.
    void FadeOut(std::chrono::milliseconds bound);

    bool IsOpen() const { return driver_ != nullptr; }
    // The driver's thread said it failed, or has not asked for sound for too long.
    bool Gone() const;
    // Some driver has opened in this run.
    bool HasWorked() const { return !workingDriver_.empty(); }
    // The last try to open found no output. Read from any thread.
    bool Absent() const { return absent_.load(); }

private:
    void Open(const std::vector<std::string>& names);
    static int Mix(void* data, int len, int nfx, float* fx[], int nout, float* out[]);

    const std::vector<std::string> drivers_;
    TuneMixer& mixer_;
    const std::function<bool()> stopping_;
    const Watch watch_;
    const FluidApi* fl_ = nullptr;
    fluid_settings_t* settings_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    std::string workingDriver_;             // the last driver that opened
    std::int64_t nextReopen_ = 0;           // Keep's next try, on watch_.now's clock
    std::uint64_t errorsAtOpen_ = 0;        // watch_.errors() as the driver opened
    std::atomic<std::int64_t> lastMix_{0};  // when the audio thread last asked for sound
    std::atomic<bool> absent_{false};
};

}  // namespace kodarashi
