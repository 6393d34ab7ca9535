// The chosen sound output: precedence against the command line, stable port names, the list of
// outputs, switching outputs and the test chord.
#include "playback/MidiOutChoice.h"

#include "playback/RtMidiBackend.h"
#include "playback/Sequencer.h"
#include "texts/Texts.h"

#include <algorithm>
#include <cctype>

double SynthGainForVolume(int nVolume) {
    return std::clamp(nVolume, kMinSynthVolume, kMaxSynthVolume) / 100.0;
}

bool IsSynthPort(const std::string& strPort) {
    return strPort.empty() || strPort == "synth";
}

MidiOutOptions EffectiveMidiOutOptions(const MidiOutOptions& stored,
                                       const MidiOutOptions& commandLine) {
    MidiOutOptions effective = stored;
    effective.m_bListOutputs = commandLine.m_bListOutputs;
    if (!commandLine.m_strPort.empty())
        effective.m_strPort = commandLine.m_strPort;
    if (!commandLine.m_strSoundFont.empty())
        effective.m_strSoundFont = commandLine.m_strSoundFont;
    effective.m_strAudioFile = commandLine.m_strAudioFile;
    effective.m_bListInputs = commandLine.m_bListInputs;
    if (!commandLine.m_strInput.empty())
        effective.m_strInput = commandLine.m_strInput;
    return effective;
}

MidiOutOptions MidiOutOptionsToStore(const MidiOutOptions& stored,
                                     const MidiOutOptions& commandLine,
                                     const MidiOutOptions& chosen) {
    MidiOutOptions toStore = chosen;
    toStore.m_bListOutputs = false;
    toStore.m_strAudioFile.clear();
    if (!commandLine.m_strPort.empty() && chosen.m_strPort == commandLine.m_strPort)
        toStore.m_strPort = stored.m_strPort;
    if (!commandLine.m_strSoundFont.empty() && chosen.m_strSoundFont == commandLine.m_strSoundFont)
        toStore.m_strSoundFont = stored.m_strSoundFont;
    toStore.m_bListInputs = false;
    if (!commandLine.m_strInput.empty() && chosen.m_strInput == commandLine.m_strInput)
        toStore.m_strInput = stored.m_strInput;
    return toStore;
}

std::string StableMidiPortName(const std::string& strPortName) {
    // RtMidi names an ALSA port "client:port client-number:port-number".
    const size_t uSpace = strPortName.find_last_of(' ');
    if (uSpace == std::string::npos || uSpace == 0)
        return strPortName;
    const std::string strTail = strPortName.substr(uSpace + 1);
    const size_t uColon = strTail.find(':');
    const auto isDigits = [](const std::string& str) {
        return !str.empty() &&
               std::all_of(str.begin(), str.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    if (uColon == std::string::npos || !isDigits(strTail.substr(0, uColon)) ||
        !isDigits(strTail.substr(uColon + 1)))
        return strPortName;
    return strPortName.substr(0, uSpace);
}

// A pure choice among port names: it lives here, apart from the RtMidi backend, so that the
// programs that open no port do not link the MIDI library for it.
int FindExternalMidiPort(const std::vector<std::string>& aPorts, const std::string& strPort) {
    if (strPort.empty())
        return -1;
    if (std::all_of(strPort.begin(), strPort.end(),
                    [](unsigned char c) { return std::isdigit(c); })) {
        if (strPort.size() > 6)
            return -1;
        const int nIndex = std::stoi(strPort);
        return nIndex < static_cast<int>(aPorts.size()) ? nIndex : -1;
    }
    for (size_t i = 0; i < aPorts.size(); ++i) {
        if (aPorts[i] == strPort)
            return static_cast<int>(i);
    }
    const std::string strNeedle = LowerAscii(strPort);
    for (size_t i = 0; i < aPorts.size(); ++i) {
        if (LowerAscii(aPorts[i]).find(strNeedle) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<MidiOutEntry> ListMidiOutEntries(const std::vector<std::string>& aPorts) {
    std::vector<MidiOutEntry> aEntries;
    aEntries.push_back({"synth", {}});
    for (const std::string& strPort : aPorts)
        aEntries.push_back({StableMidiPortName(strPort), strPort});
    return aEntries;
}

int FindMidiOutEntry(const std::vector<MidiOutEntry>& aEntries, const std::string& strPort) {
    if (IsSynthPort(strPort))
        return aEntries.empty() ? -1 : 0;
    std::vector<std::string> aPorts;
    for (size_t i = 1; i < aEntries.size(); ++i)
        aPorts.push_back(aEntries[i].m_strLabel);
    const int nPort = FindExternalMidiPort(aPorts, strPort);
    return nPort < 0 ? -1 : nPort + 1;
}

namespace {

// Opens the output of `choice` apart from the device (with fnOpen, when given). Null with
// strError set on failure.
std::unique_ptr<IMidiOutBackend> OpenChoice(CMidiOutDevice& device, const MidiOutOptions& choice,
                                            std::string& strError, const MidiOutOpener& fnOpen) {
    const MidiOutOptions previous = device.m_options;
    device.m_options = choice;
    std::unique_ptr<IMidiOutBackend> pBackend = device.CreateBackend();
    device.m_options = previous;
    if (!pBackend)
        return nullptr;
    if ((fnOpen ? fnOpen(*pBackend, strError) : pBackend->Open(strError)) != 0) {
        if (strError.empty())
            strError = FormatText(TextId::OutputOpenFailedFormat, {pBackend->Name()});
        return nullptr;
    }
    return pBackend;
}

void RestartSong(CSequencer& sequencer, int nProgram, const std::function<void()>& fnRestart) {
    if (fnRestart) {
        fnRestart();
        return;
    }
    sequencer.m_pMidiOut->SendShort(0xC0, nProgram, 0);
    sequencer.Start();
}

} // namespace

int SwitchMidiOutput(CSequencer& sequencer, const MidiOutOptions& choice, int nProgram,
                     std::string& strError, const MidiOutOpener& fnOpen,
                     const std::function<void()>& fnRestart) {
    CMidiOutDevice& device = *sequencer.m_pMidiOut;
    const MidiOutOptions previous = device.m_options;
    const bool bWasRunning = sequencer.IsRunning();
    const bool bSameSynth = device.IsOpen() && IsSynthPort(choice.m_strPort) &&
                            IsSynthPort(previous.m_strPort) &&
                            choice.m_strAudioFile == previous.m_strAudioFile;
    // Only the volume: the synthesizer's gain, set as it plays.
    if (bSameSynth && choice.m_strSoundFont == previous.m_strSoundFont &&
        device.SetGain(SynthGainForVolume(choice.m_nVolume))) {
        device.m_options = choice;
        return 0;
    }
    // Another SoundFont for a synthesizer that writes an audio file: a second synthesizer would
    // start the file anew, so the one that records loads it and the file goes on.
    const bool bSharedFile = bSameSynth && !choice.m_strAudioFile.empty();
    std::unique_ptr<IMidiOutBackend> pNew;
    if (!bSharedFile) {
        pNew = OpenChoice(device, choice, strError, fnOpen);
        if (!pNew)
            return 1;
    }
    // One reset cuts what the old output still sounds: the song's notes or a test chord.
    if (bWasRunning)
        sequencer.Stop();
    else
        device.Reset();
    if (bSharedFile) {
        const int nReplaced = device.ReplaceSoundFont(choice.m_strSoundFont, strError);
        if (nReplaced == 1) {
            if (bWasRunning) {
                RestartSong(sequencer, nProgram, fnRestart);
            }
            return 1;
        }
        if (nReplaced == 0) {
            device.SetGain(SynthGainForVolume(choice.m_nVolume));
        } else {
            // An output without a SoundFont of its own: the old one goes first, and comes back
            // when the new one cannot be opened.
            device.ReplaceOutput(nullptr);
            pNew = OpenChoice(device, choice, strError, fnOpen);
            if (!pNew) {
                std::string strIgnored;
                device.ReplaceOutput(OpenChoice(device, previous, strIgnored, fnOpen));
                return 1;
            }
        }
    }
    if (pNew) {
        device.ReplaceOutput(std::move(pNew));
    }
    device.m_options = choice;
    if (bWasRunning) {
        RestartSong(sequencer, nProgram, fnRestart);
    }
    return 0;
}

void SendTestChord(CMidiOutDevice& device, int nProgram, bool bOn) {
    if (bOn)
        device.SendShort(0xC0, nProgram, 0);
    for (const int nKey : kTestChordKeys)
        device.SendShort(bOn ? 0x90 : 0x80, nKey, bOn ? 96 : 0);
}
