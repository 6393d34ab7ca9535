// The FluidSynth library, loaded when a synthesizer is first opened instead of when the program
// starts. FluidSynth needs some sixty libraries of its own (sound servers, audio codecs): loaded
// at start-up they delay the window; loaded here they come in on the thread that opens the
// synthesizer, after the window is up. The command-line song tools never load them.
#pragma once

#include <fluidsynth.h>

#include <string>

// The library's functions that the synthesizer uses, each under its own name.
#define MELVORA_FLUIDSYNTH_FUNCTIONS(X)                                                            \
    X(new_fluid_settings)                                                                          \
    X(delete_fluid_settings)                                                                       \
    X(fluid_settings_setnum)                                                                       \
    X(fluid_settings_setint)                                                                       \
    X(fluid_settings_setstr)                                                                       \
    X(fluid_settings_foreach_option)                                                               \
    X(fluid_set_log_function)                                                                      \
    X(new_fluid_synth)                                                                             \
    X(delete_fluid_synth)                                                                          \
    X(fluid_synth_sfload)                                                                          \
    X(fluid_synth_sfunload)                                                                        \
    X(fluid_synth_noteon)                                                                          \
    X(fluid_synth_noteoff)                                                                         \
    X(fluid_synth_key_pressure)                                                                    \
    X(fluid_synth_cc)                                                                              \
    X(fluid_synth_program_change)                                                                  \
    X(fluid_synth_channel_pressure)                                                                \
    X(fluid_synth_pitch_bend)                                                                      \
    X(fluid_synth_sysex)                                                                           \
    X(fluid_synth_all_notes_off)                                                                   \
    X(fluid_synth_all_sounds_off)                                                                  \
    X(fluid_synth_set_gain)                                                                        \
    X(fluid_synth_write_s16)                                                                       \
    X(fluid_synth_get_active_voice_count)                                                          \
    X(new_fluid_audio_driver)                                                                      \
    X(delete_fluid_audio_driver)

struct FluidSynthLibrary {
#define MELVORA_FLUIDSYNTH_MEMBER(name) decltype(&::name) name = nullptr;
    MELVORA_FLUIDSYNTH_FUNCTIONS(MELVORA_FLUIDSYNTH_MEMBER)
#undef MELVORA_FLUIDSYNTH_MEMBER
};

// The library with all its functions, loaded on the first call (from any thread) and kept
// until the program ends; nullptr when it cannot be loaded, with the system's reason in
// strError (every call then gives the same reason).
const FluidSynthLibrary* LoadFluidSynth(std::string& strError);
