// The chosen input: its names, its entries and opening it.
#include "playback/MidiInChoice.h"

#include "texts/Texts.h"

#include "playback/MidiInBackends.h"
#include "playback/MidiOutChoice.h"
#include "playback/RtMidiBackend.h"

std::string ChosenMidiInput(const std::string& strInput) {
    // Only the comparison is case-blind. A port keeps its spelling so an exact full-name match can
    // still succeed: "KEYBOARD" gives "keyboard", "Piano" stays "Piano".
    const std::string strLower = LowerAscii(strInput);
    if (strLower.empty() || strLower == kMidiInNone)
        return kMidiInNone;
    if (strLower == kMidiInKeyboard)
        return kMidiInKeyboard;
    return strInput;
}

bool IsNamedMidiInput(const std::string& strChosen) {
    return strChosen == kMidiInNone || strChosen == kMidiInKeyboard;
}

std::unique_ptr<IMidiInBackend> CreateMidiInBackend(const std::string& strInput) {
    const std::string strChosen = ChosenMidiInput(strInput);
    if (strChosen == kMidiInNone)
        return nullptr;
    if (strChosen == kMidiInKeyboard)
        return std::make_unique<CComputerKeyboardIn>();
    // Any other text becomes an RtMidi port. Whether it exists is checked only when it is opened.
    return std::make_unique<CRtMidiInBackend>(strChosen);
}

int OpenMidiInput(CMidiInDevice& device, const std::string& strInput, std::string& strError) {
    // For input none the backend is null, and the device just closes its source and returns 0.
    return device.Open(CreateMidiInBackend(strInput), strError);
}

int ApplyMidiInChoice(CMidiInDevice& device, MidiOutOptions& kept, const MidiOutOptions& choice,
                      std::string& strError) {
    // Copied first: `choice` may be `kept` itself.
    const std::string strInput = choice.m_strInput;
    const bool bEcho = choice.m_bEcho;
    device.SetEcho(bEcho);
    const int nResult = OpenMidiInput(device, strInput, strError);
    // A port that failed to open is stored as none, not as the failed name.
    kept.m_strInput = nResult != 0 ? std::string(kMidiInNone) : strInput;
    kept.m_bEcho = bEcho;
    return nResult;
}

std::vector<MidiInEntry> ListMidiInEntries(const std::vector<std::string>& aPorts) {
    // Fixed order: index 0 is none, 1 is keyboard, and ports start at 2.
    std::vector<MidiInEntry> aEntries = {{kMidiInNone, {}}, {kMidiInKeyboard, {}}};
    for (const std::string& strPort : aPorts)
        aEntries.push_back({StableMidiPortName(strPort), strPort});
    return aEntries;
}

int FindMidiInEntry(const std::vector<MidiInEntry>& aEntries, const std::string& strInput) {
    const std::string strChosen = ChosenMidiInput(strInput);
    std::vector<std::string> aPorts;
    // The first pass matches stable names exactly and collects the port labels for the lookup
    // below.
    for (size_t i = 0; i < aEntries.size(); ++i) {
        if (aEntries[i].m_strInput == strChosen)
            return static_cast<int>(i);
        if (!aEntries[i].m_strLabel.empty())
            aPorts.push_back(aEntries[i].m_strLabel);
    }
    if (IsNamedMidiInput(strChosen))
        return -1;
    // A port number counts among the ports only, as --list-midi-inputs numbers them.
    const int nPort = FindExternalMidiPort(aPorts, strChosen);
    if (nPort < 0)
        return -1;
    // Maps the matched port back to its entry through the label.
    for (size_t i = 0; i < aEntries.size(); ++i) {
        if (aEntries[i].m_strLabel == aPorts[static_cast<size_t>(nPort)])
            return static_cast<int>(i);
    }
    return -1;
}
