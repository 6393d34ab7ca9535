// The sound output the user has chosen, kept between runs in the per-user settings (QSettings
// with the organisation and application names set at start-up: ~/.config/Melvora/Melvora.conf).
// Options of the command line win for their run and are never written there.
#pragma once

#include "playback/MidiOutOptions.h"

#include <iosfwd>
#include <string>
#include <vector>

// The remembered choice: output ("synth" or a port name), SoundFont and volume, the input
// ("none", "keyboard" or a port name) and its echo. What is not
// there, or is not usable (a volume that is no number, a value longer than any path can be),
// has its default; a volume out of range is held to it. pProblems, when given, gets a line for
// each value not taken as it stands.
MidiOutOptions LoadSoundSettings(std::vector<std::string>* pProblems = nullptr);
// Writes the choice (output, SoundFont, volume, input and echo; never an audio file).
void SaveSoundSettings(const MidiOutOptions& options);

// Start-up: the output to open, the remembered choice with the command line's options
// (commandLine) in their places. A remembered value not taken as it stands is logged on err.
MidiOutOptions StartupMidiOutOptions(const MidiOutOptions& commandLine, std::ostream& err);
// The user chose an output: remembers it, leaving out what only repeats the command line.
void RememberMidiOutChoice(const MidiOutOptions& chosen, const MidiOutOptions& commandLine);
