// The game's media commands played through FluidSynth: the default Mci of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/mci.h"
#include "sound/midi_file_check.h"

namespace kodarashi {

// Debian's soundfont packages, smallest first: a small soundfont loads fast
// and costs little memory while the game runs.
inline const std::vector<std::string>& DefaultSoundfonts() {
    static const std::vector<std::string> paths{
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
    return paths;
}

// The FluidSynth library the build was made against (its soname), which the package depends on.
inline constexpr const char* kFluidSynthLibrary = KODARASHI_FLUIDSYNTH_SONAME;

struct FluidMciOptions {
    // Where a bare tune name is looked for when the current directory lacks it.
    std::filesystem::path programDir;
    // Loaded by the worker; when it cannot be loaded: kMciNoSoundOutput.
    std::string fluidsynthLibrary = kFluidSynthLibrary;
    // The first one that loads is used; none: kMciNoSoundOutput.
    std::vector<std::string> soundfonts = DefaultSoundfonts();
    // Tried in this order; names this FluidSynth build lacks are skipped.
    std::vector<std::string> audioDrivers{"pulseaudio", "pipewire", "alsa"};
    // The ALSA device, empty for the system's default. ALSA's "null" device
    // takes audio as fast as it is made and discards it: a live audio thread
    // for tests on machines without a sound card.
    std::string alsaDevice;
    // false: no device is opened and audio comes only from RenderOffline().
    bool audioOutput = true;
    std::size_t maxFileBytes = kMaxMidiFileBytes;
    // true: the worker loads nothing (library, device, soundfont) until Begin(); commands sent
    // before it are answered as usual and handled once it has loaded.
    bool startOnBegin = false;
    // false: every tune loads the whole soundfont instead of the zones and samples its notes
    // reach (which sound the same; for comparing the two).
    bool trimSoundfont = true;
    // The tunes one cut of the soundfont is made for, loaded by every tune whose notes it holds:
    // the samples of one cut are held once however many tunes sound from it (where more than
    // one tune sounds at a time), where a cut of each tune's own would hold them twice.
    // Files that do not read as tunes are left out.
    std::vector<std::filesystem::path> sharedCutTunes;
    // How the desktop's volume mixer lists the game's stream, in the sound server's property-list
    // syntax. The stream has no media role, so mixers remember its volume and mute under its
    // application id rather than with every music player's. Empty: as FluidSynth names it.
    std::string streamProperties =
        "application.name='Kodarashi' application.icon_name='kodarashi' application.id='org.kodarashi.Kodarashi'";
};

// Plays each tune once through, in the background, one tune at a time.
//
// A tune's identity is its resolved path: "dir\name" is dir/name, a bare name
// is the first of ./name and <programDir>/name that exists; both made
// absolute and lexically normal ("a/./b" is "a/b"; symlinks are not followed).
// "stop" with a bare name silences the tune from either place.
//
// SendString answers on the calling thread after parsing and, for "play",
// checking the file (sound/media_router.h); all FluidSynth work (audio driver, soundfont, one
// synthesizer and player per sounding tune) is done by one worker thread.
//  - "play" of a tune that is still sounding: it goes on, not restarted; 0
//    (sound/synth_settings.h holds the rule). Once it has ended, "play" starts it afresh.
//  - "play" of another tune while one sounds: that one fades out as a "stop" of it would, and
//    the new one starts; only the new one sounds on (sound/synth_settings.h holds this rule too).
//    The game's own commands never ask for two tunes at once, but a tune it did not think of as
//    sounding (the lament, when a new game is won within its length) would otherwise sound on
//    under the next, in another key.
//  - "stop" of a sounding tune fades it out over the settings' few tens of
//    milliseconds; a "play" of it from then on starts it afresh.
//  - "stop" of a tune that is not sounding, or of a file that does not exist:
//    nothing happens; 0, as long as the text parses.
//  - Until the worker has found an audio device and a soundfont, "play" of a
//    good file answers 0. Once it knows there is no FluidSynth, every "play"
//    answers kMciNoSoundOutput at once, and nothing is tried again. With no
//    soundfont that loads, "play" answers kMciNoSoundOutput too, and the worker
//    looks again at each play at those that have changed since they were refused.
//  - Without a sound output (none at the start, or its server went away, which
//    the worker sees when the audio thread stops asking for sound), "play" of a
//    good file answers kMciNoSoundOutput at once and the worker tries once, for
//    that play, to open the output again; if it opens, the tune sounds. Where an output
//    has opened before in the run, the tune waits for it to come back (below).
//  - While tunes sound, an output that goes away (its driver reports an error, or its audio
//    thread stops asking for sound for a second) is opened again at once and then every
//    quarter second until it opens; the tunes go on from where they were.
// Each sounding tune has a synthesizer of its own, holding only the soundfont's zones and
// samples that the tune's notes reach (or those of the shared cut, when it holds them); tunes
// that load the same cut of the same file share its samples. A stopped tune's fade is rendered
// as it stops and mixed without its synthesizer, which goes at once (tune_mixer.h).
// Nothing is ever printed: the libraries' loggers are silenced process-wide.
// FluidSynth itself is loaded by the worker (see fluid_api.h).
//
// Its parts, each in a file of its own: the worker and its queue (command_worker.h), the audio
// device (audio_device.h), the soundfont source (soundfont_source.h) and the mixer with its fades
// (tune_mixer.h); this class holds the sounding tunes and ties the parts together.
//
// The sound server's client library takes the stream's properties from
// PULSE_PROP_OVERRIDE, which the constructor sets to streamProperties unless
// the user has set it.
class FluidMci final : public Mci {
public:
    explicit FluidMci(FluidMciOptions options);
    // Gives the worker about a second to close everything; while it loads a
    // soundfont that means the end of that one load. A worker held up longer
    // (by a sound server that has stopped answering) is left to end with the
    // process, together with everything it uses. A process that exits with a
    // FluidMci still alive (exit() from inside the toolkit) stops its worker
    // the same way before any static object is destroyed.
    ~FluidMci() override;

    FluidMci(const FluidMci&) = delete;
    FluidMci& operator=(const FluidMci&) = delete;

    std::uint32_t SendString(std::string_view command) override;
    // The program's first window is on the screen: with startOnBegin, the worker's loading (kept
    // back so as not to slow the window's appearance) starts now.
    void Begin();

    // Offline use (audioOutput false): mixes left.size() frames of every
    // sounding tune through the same code the audio driver calls, advancing
    // the tunes by that much. With a device open it leaves silence instead.
    void RenderOffline(std::span<float> left, std::span<float> right);
    // Returns once the worker has handled every command sent so far (and its
    // start-up: soundfont and audio device); with startOnBegin, not before Begin().
    void WaitIdle();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kodarashi
