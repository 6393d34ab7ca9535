// The sound output the user has chosen, kept between runs in the per-user settings (QSettings
// with the organisation and application names set at start-up: ~/.config/Melvora/Melvora.conf).
// Options of the command line win for their run and are never written there.
#pragma once

#include "playback/MidiOutOptions.h"

// The remembered choice: output ("synth" or a port name), SoundFont and volume, the input
// ("none", "keyboard" or a port name) and its echo. What is not
// there, or is not usable (a volume that is no number), has its default.
MidiOutOptions LoadSoundSettings();
// Writes the choice (output, SoundFont, volume, input and echo; never an audio file).
void SaveSoundSettings(const MidiOutOptions& options);

// Start-up: makes the remembered choice, with the command line's options in their places, the
// program's output options.
void ApplySoundSettings();
// The user chose an output: remembers it, leaving out what only repeats the command line.
void RememberMidiOutChoice(const MidiOutOptions& chosen);
