// Choice of the MIDI output from the command line, and the factory that builds the output.
//
// Options (their --help texts are in texts/CommandLine.h):
//   --list-midi-outputs   print the available outputs and exit
//   --midi-out PORT       "synth" (the embedded synthesizer, default), a port number or a name
//   --soundfont PATH      SoundFont for the embedded synthesizer
//   --audio-file PATH     write the synthesizer's audio to a WAV file instead of a sound card
//   --list-midi-inputs    print the available inputs and exit
//   --midi-in PORT        "none" (default), "keyboard" (the computer keyboard), a port number
//                         or a name
#pragma once

#include "playback/MidiOutDevice.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// One command-line option, for building --help (name without dashes; value name empty for a
// switch).
struct MidiOutOptionInfo {
    const char* pszName;
    const char* pszValueName;
};
const std::vector<MidiOutOptionInfo>& MidiOutOptionInfos();

// Sets one option by name (without dashes). Returns 0, or 1 when the name is not a MIDI
// output option.
int SetMidiOutOption(MidiOutOptions& options, const std::string& strName,
                     const std::string& strValue);

// Takes the MIDI output options out of an argument list (argv without the program name),
// accepting "--name value" and "--name=value". The other arguments stay in order.
// Returns 0, or 1 with strError set when an option lacks its value.
int ExtractMidiOutOptions(std::vector<std::string>& args, MidiOutOptions& options,
                          std::string& strError);

// Builds the backend for a device number: MIDI_MAPPER gives the output of options (the embedded
// synthesizer by default), any other number the external port of that index. commandLine: the
// options of this run's command line (a SoundFont they do not name came from the window).
// Never null: a backend that cannot be built fails in its Open with the reason.
std::unique_ptr<IMidiOutBackend> CreateMidiOutBackend(uint32_t uDeviceId,
                                                      const MidiOutOptions& options,
                                                      const MidiOutOptions& commandLine = {});

// Prints the available outputs (the embedded synthesizer and every external port) for
// --list-midi-outputs and --list-midi-inputs. Returns 0.
int ListMidiOutputs(std::ostream& out, const MidiOutOptions& options);

// Prints the available inputs for --list-midi-inputs: "keyboard" and "none" first, then every
// MIDI input port with its number. Returns 0.
int ListMidiInputs(std::ostream& out, const MidiOutOptions& options);

// Command-line hook for main(): takes the MIDI output options out of argv (argc and argv are
// rewritten to hold the remaining arguments) into commandLine and handles --list-midi-outputs,
// which shows what the program would use: the remembered choice (fnRemembered, when given) with the
// command line's options in their places. Returns -1 when the program should go on, otherwise the
// exit code.
int HandleMidiOutCommandLine(int& argc, char** argv, MidiOutOptions& commandLine, std::ostream& out,
                             std::ostream& err,
                             const std::function<MidiOutOptions()>& fnRemembered = {});
