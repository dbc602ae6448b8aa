// The synthesizer's settings written out for the page.
#include "sound/synth_settings.h"

#include <cstdio>

namespace kodarashi {

std::string SynthSettingsJson(const SynthSettings& s) {
    // %.17g: every double comes back as the same value when the page parses it.
    char text[512];
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    std::snprintf(text, sizeof text,
                  "{\"sampleRate\":%.17g,\"gain\":%.17g,\"polyphony\":%d,\"reverbActive\":%s,"
                  "\"reverbRoomSize\":%.17g,\"reverbDamp\":%.17g,\"reverbLevel\":%.17g,\"chorusActive\":%s,"
                  "\"interpolation\":%d,\"stopFadeMs\":%d,\"playWhileSoundingGoesOn\":%s,\"oneTuneAtATime\":%s}",
                  s.sampleRate, s.gain, s.polyphony, flag(s.reverbActive), s.reverbRoomSize, s.reverbDamp,
                  s.reverbLevel, flag(s.chorusActive), static_cast<int>(s.interpolation), s.stopFadeMs,
                  flag(s.playWhileSoundingGoesOn), flag(s.oneTuneAtATime));
    return text;
}

}  // namespace kodarashi
