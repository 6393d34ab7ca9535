// An external MIDI output port through RtMidi (the ALSA sequencer on Linux), e.g. a digital
// piano on USB. A machine without an ALSA sequencer has no ports: nothing here may crash or
// abort there, so the sequencer device is checked before RtMidi is asked anything and every
// RtMidi error is caught.
#pragma once

#include "playback/MidiOutDevice.h"

#include <memory>
#include <string>
#include <vector>

class RtMidiOut;

// True when the ALSA sequencer device exists and can be opened for writing.
bool AlsaSequencerAvailable();
// Why the ALSA sequencer cannot be used (missing, or no permission), or "" when it can.
std::string AlsaSequencerProblem();

// The names of the external output ports, in port-number order. Empty without an ALSA
// sequencer; strError then says why (or why RtMidi failed).
std::vector<std::string> ListExternalMidiPorts(std::string& strError);

// Finds a port by number ("2"), exact name, or the first name that contains the text
// (ignoring case). Returns the port number or -1.
int FindExternalMidiPort(const std::vector<std::string>& aPorts, const std::string& strPort);

class CRtMidiBackend : public IMidiOutBackend {
public:
    // strPort: a port number, a port name or part of one.
    explicit CRtMidiBackend(std::string strPort);
    ~CRtMidiBackend() override;

    int Open(std::string& strError) override;
    int Close() override;
    int SendShort(uint32_t uMsg) override;
    int SendLong(const uint8_t* pData, uint32_t uLength) override;
    int Reset() override;
    std::string Name() const override;
    // The port is no longer among the sequencer's ports (asked through a connection of its own).
    bool OutputLost(std::string& strWhy) const override;

private:
    int Send(const uint8_t* pData, size_t uLength);

    std::string m_strPort;
    std::string m_strPortName;
    std::unique_ptr<RtMidiOut> m_pOut;
    std::string m_strLastError; // set by RtMidi's error callback
};
