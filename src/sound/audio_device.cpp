// The sound output: FluidSynth's audio driver opened, watched for going away, and opened again.
#include "sound/audio_device.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace kodarashi {
namespace {

// Tries FluidSynth drivers in the order given and keeps the first that opens; its audio thread
// then pulls sound out of the TuneMixer through the static Mix callback. Use must come before
// Open, which works on the library and settings stored there. Mix stamps lastMix_ at each call,
// and Gone weighs that stamp and the error count against the state at the open, so Keep can close
// a lost output and reopen the driver that worked.
std::int64_t SteadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

std::int64_t Nanoseconds(std::chrono::milliseconds span) { return std::chrono::nanoseconds(span).count(); }

// The sound the periods queue in the output: what still plays after the last mix.
constexpr auto kQueuedSound =
    std::chrono::milliseconds(static_cast<int>(1000.0 * kPeriodFrames * kPeriods / kSynthSettings.sampleRate) + 20);

}  // namespace

AudioDevice::AudioDevice(std::vector<std::string> drivers, TuneMixer& mixer, std::function<bool()> stopping,
                         Watch watch)
    : drivers_(std::move(drivers)),
      mixer_(mixer),
      stopping_(std::move(stopping)),
      watch_{watch.now ? std::move(watch.now) : &SteadyNow,
             watch.errors ? std::move(watch.errors) : &FluidErrorsOffWorkers} {}

void AudioDevice::Use(const FluidApi& fl, fluid_settings_t* settings) {
    fl_ = &fl;
    settings_ = settings;
}

void AudioDevice::Open(const std::vector<std::string>& names) {
    std::vector<std::string> builtIn;
    fl_->fluid_settings_foreach_option(settings_, "audio.driver", &builtIn,
                                       [](void* data, const char*, const char* option) {
                                           static_cast<std::vector<std::string>*>(data)->push_back(option);
                                       });
    for (const std::string& name : names) {
        if (stopping_()) break;
        if (std::find(builtIn.begin(), builtIn.end(), name) == builtIn.end()) continue;
        fl_->fluid_settings_setstr(settings_, "audio.driver", name.c_str());
        // Set first: the driver's thread may call Mix before this returns.
        mixer_.SetDriven(true);
        // Stamped before the driver exists, so the silence counts from this try; an old driver's
        // stamp would make a new output look gone at once.
        lastMix_ = watch_.now();
        errorsAtOpen_ = watch_.errors();
        driver_ = fl_->new_fluid_audio_driver2(settings_, &AudioDevice::Mix, this);
        if (driver_ != nullptr) {
            workingDriver_ = name;
            break;
        }
        mixer_.SetDriven(false);
    }
    absent_ = driver_ == nullptr;
}

void AudioDevice::Close() {
    if (driver_ == nullptr) return;
    // The audio thread may call Mix until this returns, so the mixer stays marked as driven until
    // afterwards.
    fl_->delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
    mixer_.SetDriven(false);
}

bool AudioDevice::Gone() const {
    if (driver_ == nullptr) return false;
    // One new error is enough. Otherwise, with a last stamp at 5,000,000,000 ns, the output counts
    // as gone only after 6,000,000,000.
    return watch_.errors() != errorsAtOpen_ || watch_.now() - lastMix_.load() > Nanoseconds(kSilence);
}

void AudioDevice::Keep() {
    if (workingDriver_.empty()) return;
    if (Gone()) Close();  // with a stopped server, this waits until the server runs again
    // An output closed just above is retried in this same call, unless a failed try less than
    // kReopenInterval ago still holds it back.
    if (driver_ != nullptr || watch_.now() < nextReopen_) return;
    Open({workingDriver_});
    if (driver_ == nullptr) nextReopen_ = watch_.now() + Nanoseconds(kReopenInterval);
}

void AudioDevice::FadeOut(std::chrono::milliseconds bound) {
    if (driver_ == nullptr || !mixer_.FadeAll()) return;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!mixer_.AllFaded() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (mixer_.AllFaded()) {
        // The last faded samples are still queued: two periods of 93 ms plus 20, a little over 200
        // ms, cut short at the deadline.
        std::this_thread::sleep_until(std::min(deadline, std::chrono::steady_clock::now() + kQueuedSound));
    }
}

// The drivers hand zeroed buffers.
int AudioDevice::Mix(void* data, int len, int /*nfx*/, float* /*fx*/[], int nout, float* out[]) {
    auto* self = static_cast<AudioDevice*>(data);
    // Stamped before the early return, so even a call with nothing to mix shows that the output is
    // alive.
    self->lastMix_.store(self->watch_.now(), std::memory_order_relaxed);
    if (nout < 2 || len <= 0) return FLUID_OK;
    self->mixer_.Mix(len, out[0], out[1]);
    return FLUID_OK;
}

}  // namespace kodarashi
