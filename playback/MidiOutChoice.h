// The sound output the user chooses: the embedded synthesizer (with its SoundFont and volume)
// or an external MIDI port. The windows keep the choice between runs; here is how it combines
// with the command line, how ports are named so that a remembered one is found again, the list
// of outputs the user picks from, and switching the device to another output while a song
// plays.
#pragma once

#include "playback/MidiOutOptions.h"

#include <functional>
#include <string>
#include <vector>

class CSequencer;

// The synthesizer's output gain for a volume (clamped to 0..100): 100 % is gain 1.0, the default
// 50 % the gain 0.5 that plays a solo piano at a normal loudness.
double SynthGainForVolume(int nVolume);

// True when the options name the embedded synthesizer ("" or "synth").
bool IsSynthPort(const std::string& strPort);

// The options for this run: the remembered choice, with every option given on the command line
// (--midi-out, --soundfont, --audio-file) in its place.
MidiOutOptions EffectiveMidiOutOptions(const MidiOutOptions& stored,
                                       const MidiOutOptions& commandLine);

// What to remember after the user chose `chosen` in a run whose command line was `commandLine`
// and whose remembered choice was `stored`: a value that only repeats what the command line gave
// for this run is not remembered (the remembered one stays); the audio file is never remembered.
MidiOutOptions MidiOutOptionsToStore(const MidiOutOptions& stored,
                                     const MidiOutOptions& commandLine,
                                     const MidiOutOptions& chosen);

// A port name without the ALSA client and port numbers at its end ("Piano:Piano MIDI 1 24:0"
// gives "Piano:Piano MIDI 1"): those numbers change when a device is plugged in again, so the
// remembered name leaves them out and finds the port by the rest of its name.
std::string StableMidiPortName(const std::string& strPortName);

// Lists the external MIDI ports (strError says why there are none, when it knows).
using MidiPortLister = std::function<std::vector<std::string>(std::string& strError)>;
// The lister of the ALSA sequencer's ports (ListExternalMidiPorts).
MidiPortLister SystemMidiPortLister();

// One output the user can choose.
struct MidiOutEntry {
    std::string m_strPort;  // "synth", or the port's stable name (StableMidiPortName)
    std::string m_strLabel; // the port's full name; empty for the synthesizer
};

// The outputs to choose from: the synthesizer first, then every port. A remembered port that is
// not among them (unplugged) is listed too, flagged by the caller, so the choice stays visible.
std::vector<MidiOutEntry> ListMidiOutEntries(const std::vector<std::string>& aPorts);

// Index of the entry that the port option names (a port number, full name or part of a name as
// --midi-out takes it), or -1.
int FindMidiOutEntry(const std::vector<MidiOutEntry>& aEntries, const std::string& strPort);

// Opens a new output (backend.Open(strError) or the same result some other way, e.g. on a
// worker thread while the window goes on painting). The output is not yet the device's: it
// may be opened on any thread.
using MidiOutOpener = std::function<int(IMidiOutBackend& backend, std::string& strError)>;

// Makes `choice` the program's output. The new output is opened first (by fnOpen when given):
// when it cannot be opened, the old output stays as it was and strError says why (result 1).
// When it opens, a song that plays stops (one reset on the old output cuts its notes), the new
// output takes over, and the song goes on from the same place on the new output with the
// song's program (nProgram). Afterwards the device's m_options is `choice`. Result 0 on
// success.
// The synthesizer is not built anew where it need not be: a new volume only sets its gain (the
// song plays on), and another SoundFont while it writes an audio file is loaded into it, so
// that the file goes on instead of starting again.
// fnRestart, when given, starts the song again instead of the program change and Start (the
// transport's own start).
int SwitchMidiOutput(CSequencer& sequencer, const MidiOutOptions& choice, int nProgram,
                     std::string& strError, const MidiOutOpener& fnOpen = {},
                     const std::function<void()>& fnRestart = {});

// The chord that tries an output: C major around middle C, on channel 0.
inline constexpr int kTestChordKeys[] = {60, 64, 67, 72};
// How long the test chord sounds, in milliseconds.
inline constexpr int kTestChordMs = 900;
// Starts the test chord on the device (a program change to nProgram, then the note-ons), or
// ends it (bOn false: the note-offs).
void SendTestChord(CMidiOutDevice& device, int nProgram, bool bOn);
