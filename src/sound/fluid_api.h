// FluidSynth's functions, looked up in the library loaded at run time.
//
// Linked at build time, FluidSynth's dependency tree (some forty libraries: audio back ends,
// codecs, instrument-patch readers) would be mapped and relocated before the program's first
// line runs, slowing every start by a third. Loaded by the media layer's worker instead, it
// costs the title window nothing.
#pragma once

#include <fluidsynth.h>

#include <cstdint>
#include <string>

namespace kodarashi {

#define KODARASHI_FLUID_FUNCTIONS(X) \
    X(new_fluid_settings)            \
    X(delete_fluid_settings)         \
    X(fluid_settings_setint)         \
    X(fluid_settings_setnum)         \
    X(fluid_settings_setstr)         \
    X(fluid_settings_foreach_option) \
    X(fluid_set_log_function)        \
    X(new_fluid_audio_driver2)       \
    X(delete_fluid_audio_driver)     \
    X(new_fluid_synth)               \
    X(delete_fluid_synth)            \
    X(fluid_synth_sfload)            \
    X(new_fluid_defsfloader)         \
    X(fluid_sfloader_set_callbacks)  \
    X(fluid_synth_add_sfloader)      \
    X(fluid_synth_process)           \
    X(fluid_synth_set_interp_method) \
    X(fluid_synth_system_reset)      \
    X(new_fluid_player)              \
    X(delete_fluid_player)           \
    X(fluid_player_add_mem)          \
    X(fluid_player_play)             \
    X(fluid_player_get_status)

struct FluidApi {
#define KODARASHI_FLUID_POINTER(name) decltype(&::name) name = nullptr;
    KODARASHI_FLUID_FUNCTIONS(KODARASHI_FLUID_POINTER)
#undef KODARASHI_FLUID_POINTER
};

// Loads `library` (a soname or a path) once and for the rest of the process, silences the
// loggers of FluidSynth and of the libraries it prints through, and limits its OpenMP loops
// to one thread. nullptr when the library cannot be loaded or lacks any function; the game
// then has no sound output. Safe to call from any thread.
const FluidApi* LoadFluidApi(const std::string& library);

// FluidSynth's own complaints are dropped, but one from an audio driver's thread means the
// output has failed (its sound server went away, say), and the thread stops asking for sound.
// The sound layer's workers mark themselves; every error FluidSynth logs on any other thread
// (only the drivers' threads call into it) is counted here.
void MarkFluidWorkerThread();
std::uint64_t FluidErrorsOffWorkers();

}  // namespace kodarashi
