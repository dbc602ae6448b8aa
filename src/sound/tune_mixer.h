// The mix of the sounding tunes' synthesizers, with the fade that ends a stopped one.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

#include "sound/fluid_api.h"
#include "sound/synth_settings.h"

namespace kodarashi {

// A stop's fade, in frames at the synthesizer's rate.
inline constexpr int kFadeFrames = static_cast<int>(kSynthSettings.sampleRate * kSynthSettings.stopFadeMs / 1000);
static_assert(kFadeFrames > 0);

// The synthesizers the audio thread (or RenderOffline) sums, each with its reverb and chorus
// folded into the same two channels. The worker changes the list; the audio thread and the
// offline render each hold its lock for a whole mix, so a synthesizer never leaves in the middle
// of one.
class TuneMixer {
public:
    // Before the first Add: the library the synthesizers come from.
    void Use(const FluidApi& fl);

    // --- the worker ---

    void Add(fluid_synth_t* synth);
    // Out of the mix: once this returns the audio thread no longer reaches the synthesizer.
    void Remove(fluid_synth_t* synth);
    // The synthesizer goes on a little under a gain falling in a straight line to nothing, then
    // adds nothing more (cut off at a sample, its last level would jump to zero and click). Its
    // fade is rendered here and now, and mixed from the mix's next frame on as it would have been;
    // the synthesizer leaves the mix at once and may be deleted, so that the next tune's
    // synthesizer can take its memory instead of being made beside it.
    void Fade(fluid_synth_t* synth);
    // Some fade rendered by Fade has yet to be mixed.
    bool FadesPlaying();
    // A fade that no output will mix (the output gone) is let go.
    void DropFades();
    // Every synthesizer not yet fading starts its fade; false when nothing is in the mix, neither
    // a synthesizer nor a fade of Fade's.
    bool FadeAll();
    // Every fade has been mixed.
    bool AllFaded();
    void Clear();

    // An audio thread mixes from now on (true) or no longer (false): RenderOffline then leaves
    // silence, as the audio thread owns the tunes' timeline.
    void SetDriven(bool driven) { driven_.store(driven); }

    // --- the audio thread ---

    // Adds len frames of every synthesizer into left and right.
    void Mix(int len, float* left, float* right);

    // --- the caller of RenderOffline ---

    // Silence, then, unless an audio thread drives the mix, every synthesizer added over it.
    void Render(std::span<float> left, std::span<float> right);

private:
    struct Mixed {
        fluid_synth_t* synth = nullptr;
        int fadeFramesLeft = -1;  // -1: not stopped
    };
    // With mutex_ held.
    void MixLocked(int len, float* left, float* right);
    void MixFading(Mixed& mixed, int len, float* left, float* right);
    // The audio thread takes the lock again right after letting it go; a sleeping waiter could
    // miss every gap, so the worker keeps trying.
    std::unique_lock<std::mutex> LockFromWorker();
    std::vector<Mixed>::iterator Find(fluid_synth_t* synth);

    const FluidApi* fl_ = nullptr;
    std::atomic<bool> driven_{false};
    std::mutex mutex_;
    std::vector<Mixed> mixing_;
    // A fading synthesizer's own sound before its gain is applied; used with mutex_ held.
    std::array<float, 512> fadeLeft_{};
    std::array<float, 512> fadeRight_{};
    // The fades Fade rendered, summed, from the next frame to mix on; the first aheadAt_ frames
    // have been mixed.
    std::vector<float> aheadLeft_;
    std::vector<float> aheadRight_;
    std::size_t aheadAt_ = 0;
};

}  // namespace kodarashi
