// The synthesizer's settings, the same for FluidSynth on the desktop and the page's synthesizer.
#pragma once

#include <string>

namespace kodarashi {

// FluidSynth's interpolation methods, by its own numbers (the page's synthesizer takes the same).
enum class Interpolation { kNone = 0, kLinear = 1, kFourthOrder = 4, kSeventhOrder = 7 };

struct SynthSettings {
    double sampleRate;
    // The synthesizer's output gain: the tunes are levelled for it (about -20 LUFS each, true peaks
    // under -1 dBTP).
    double gain;
    int polyphony;
    bool reverbActive;
    double reverbRoomSize;
    double reverbDamp;
    double reverbLevel;
    // Chorus costs about a fifth of the synthesis and adds little to these instruments.
    bool chorusActive;
    // Linear: the default fourth-order one costs a quarter more per voice, which no one hears here.
    Interpolation interpolation;
    // A stop ramps the tune down over this long instead of cutting it at a sample, which clicks.
    int stopFadeMs;
    // "play" of a tune still sounding: true lets it go on, false starts it again from the top.
    bool playWhileSoundingGoesOn;
    // "play" of a tune while another sounds: true fades that one out over the stop's fade, as a
    // stop of it would, so one tune sounds at a time; false lets both sound.
    bool oneTuneAtATime;
};

inline constexpr SynthSettings kSynthSettings{
    .sampleRate = 44100.0,
    .gain = 0.5,
    .polyphony = 128,
    .reverbActive = true,
    .reverbRoomSize = 0.3,
    .reverbDamp = 0.4,
    .reverbLevel = 0.35,
    .chorusActive = false,
    .interpolation = Interpolation::kLinear,
    .stopFadeMs = 40,
    .playWhileSoundingGoesOn = true,
    .oneTuneAtATime = true,
};

// The settings as one JSON object, with the members' names above: what the page applies.
std::string SynthSettingsJson(const SynthSettings& settings = kSynthSettings);

}  // namespace kodarashi
