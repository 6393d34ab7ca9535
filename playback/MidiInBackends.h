// The sources of the learner's notes: an input port of the ALSA sequencer through RtMidi (a
// MIDI keyboard), the computer keyboard, and a scripted source for tests.
#pragma once

#include "playback/MidiInDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;

// The names of the ALSA sequencer's MIDI input ports, in port-number order (the program's own
// ports left out). Empty without an ALSA sequencer; strError then says why.
std::vector<std::string> ListExternalMidiInputs(std::string& strError);

// A MIDI input port through RtMidi. RtMidi delivers on a thread of its own; clock, active
// sensing and system-exclusive messages are dropped before they reach the device.
class CRtMidiInBackend : public IMidiInBackend {
public:
    // strPort: a port number, a port name or part of one (as FindExternalMidiPort takes it).
    explicit CRtMidiInBackend(std::string strPort);
    ~CRtMidiInBackend() override;

    int Open(MidiInSink sink, std::string& strError) override;
    void Close() override;
    std::string Name() const override;
    // The port is no longer among the sequencer's input ports.
    bool InputLost(std::string& strWhy) const override;

private:
    static void OnMessage(double dTimeStamp, std::vector<unsigned char>* pMessage, void* pUser);

    std::string m_strPort;
    std::string m_strPortName;
    std::unique_ptr<RtMidiIn> m_pIn;
    std::string m_strLastError; // set by RtMidi's error callback
    MidiInSink m_sink;
};

// The computer keyboard as a piano, in the music-tracker layout: the row Z S X D C V G B H N J
// M plays C3 to B3, the row Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P plays C4 to E5. The octave keys
// move both rows by an octave (two down to two up). Keys are given as their upper-case letter
// or digit. A key already held never strikes again (key repeat), and a key is released with
// the note it struck, even after an octave change.
class CComputerKeyboardIn : public IMidiInBackend {
public:
    static constexpr int kVelocity = 100;
    static constexpr int kMinOctave = -2;
    static constexpr int kMaxOctave = 2;

    int Open(MidiInSink sink, std::string& strError) override;
    void Close() override;
    std::string Name() const override { return "keyboard"; }

    // The MIDI key a key plays at octave shift 0 (the table above), or -1 for a key that does
    // not play.
    static int KeyNote(int nKey);
    // A key went down (bRepeat: the system's key repeat). True when the key plays (even when
    // the repeat struck nothing), so the caller takes it as used.
    bool KeyDown(int nKey, bool bRepeat);
    // A key came up. True when the key plays.
    bool KeyUp(int nKey, bool bRepeat);
    // Every held key comes up (the window lost the keyboard focus).
    void ReleaseAll();
    // Moves both rows by nStep octaves within kMinOctave..kMaxOctave; returns the new shift.
    int ShiftOctave(int nStep);
    int Octave() const { return m_nOctave; }

private:
    void Send(uint8_t byStatus, int nNote, int nVelocity);

    MidiInSink m_sink;
    int m_nOctave = 0;
    int m_anHeld[128] = {}; // per key code below 128: the note it holds + 1, or 0
};

// Notes fed on an external clock, for tests and benchmarks: each message has its time, and
// AdvanceTo delivers, in order, every message due by then, stamped with its own time.
class CScriptedMidiIn : public IMidiInBackend {
public:
    struct Step {
        int64_t m_nTime = 0;
        std::vector<uint8_t> m_aMessage;
    };

    explicit CScriptedMidiIn(std::vector<Step> aSteps = {});
    int Open(MidiInSink sink, std::string& strError) override;
    void Close() override;
    std::string Name() const override { return m_strName; }
    // Names the source (as a port of that name would be).
    void SetName(std::string strName) { m_strName = std::move(strName); }
    bool InputLost(std::string& strWhy) const override;

    void Add(int64_t nTime, std::vector<uint8_t> aMessage);
    // Delivers every message due at or before nNow; returns how many.
    size_t AdvanceTo(int64_t nNow);
    // The source counts as gone (InputLost) from now on.
    void SetLost(bool bLost) { m_bLost = bLost; }

private:
    MidiInSink m_sink;
    std::vector<Step> m_aSteps;
    size_t m_uNext = 0;
    bool m_bLost = false;
    std::string m_strName = "script";
};
