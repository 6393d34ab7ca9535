// The input the user chooses for their own notes: none, the computer keyboard, or a MIDI input
// port (remembered by its stable name, like an output port), and opening it on the device.
#pragma once

#include "playback/MidiInDevice.h"
#include "playback/MidiOutOptions.h"

#include <memory>
#include <string>
#include <vector>

// The names that always exist: the computer keyboard, and no input.
inline constexpr const char* kMidiInKeyboard = "keyboard";
inline constexpr const char* kMidiInNone = "none";

// The input an option names, with the two fixed names in their own spelling: "" and "none"
// (any case) give "none", "keyboard" (any case) gives "keyboard"; a port stays as given.
std::string ChosenMidiInput(const std::string& strInput);
// True for "keyboard" and "none" (as ChosenMidiInput gives them).
bool IsNamedMidiInput(const std::string& strChosen);

// The source for an input: the computer keyboard, an RtMidi port, or null for none.
std::unique_ptr<IMidiInBackend> CreateMidiInBackend(const std::string& strInput);

// Makes strInput the device's source (closing the previous one). Result 0, or 1 with strError
// set; then the device has no source (input none).
int OpenMidiInput(CMidiInDevice& device, const std::string& strInput, std::string& strError);

// Makes the input and echo of `choice` the device's, and keeps them in `kept` (the output
// device's options, where the program's choice of input lives beside its output).
// When the input cannot be opened, strError says why, the input is none and the result is 1.
int ApplyMidiInChoice(CMidiInDevice& device, MidiOutOptions& kept, const MidiOutOptions& choice,
                      std::string& strError);

// One input the user can choose: "none", "keyboard", or a port's stable name with its full
// name as the label.
struct MidiInEntry {
    std::string m_strInput;
    std::string m_strLabel; // the port's full name; empty for the fixed names
};

// The inputs to choose from: none, the computer keyboard, then every port.
std::vector<MidiInEntry> ListMidiInEntries(const std::vector<std::string>& aPorts);

// Index of the entry an input option names (fixed name, port number, full name or part of a
// name), or -1.
int FindMidiInEntry(const std::vector<MidiInEntry>& aEntries, const std::string& strInput);
