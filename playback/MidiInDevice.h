// The MIDI input device: where the learner's notes come in.
//
// CMidiInDevice takes its notes from one chosen source at a time behind a small backend
// interface: an input port of the ALSA sequencer through RtMidi (a MIDI keyboard), the computer
// keyboard, or a scripted source for tests. Beside the chosen source, the mouse on the on-screen
// keyboard always plays (MouseDown/MouseUp).
//
// Every note-on, note-off and sustain-pedal message that arrives is echoed at once through the
// current MIDI output at its own velocity (unless echo is off, for digital pianos that sound
// themselves; never back into the port the notes came from, whose thru would send them round
// again) and then handed, by value and in arrival order, to the listener. Everything else
// (clock, active sensing, other controllers) is dropped.
//
// Threads: an RtMidi port delivers on RtMidi's own thread; the computer keyboard, the mouse and
// the scripted source deliver on the thread that drives them. Delivery, echo and the listener
// call run under the device's lock, so the listener and the output may be changed from the UI
// thread at any time. A listener must only queue what it gets (the window posts events).
// Opening and closing the source belong to the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CMidiOutDevice;

// One note event of the learner.
struct MidiInEvent {
    enum class Kind : uint8_t { NoteOn, NoteOff, Sustain };
    Kind m_kind = Kind::NoteOn;
    uint8_t m_byKey = 0;   // MIDI key number (NoteOn, NoteOff)
    uint8_t m_byValue = 0; // velocity (NoteOn, NoteOff) or pedal value 0-127 (Sustain)
    int64_t m_nTime = 0;   // when it arrived, on the device's clock (nanoseconds)
};

// Receives the learner's events, on the thread that delivered them, under the device's lock.
class IMidiInListener {
public:
    virtual ~IMidiInListener() = default;
    virtual void OnMidiIn(const MidiInEvent& event) = 0;
};

// What a source hands to the device: one MIDI message and its time (negative: now, on the
// device's clock).
using MidiInSink = std::function<void(const uint8_t* pData, size_t uLength, int64_t nTime)>;

// One source of notes.
class IMidiInBackend {
public:
    virtual ~IMidiInBackend() = default;
    // Starts delivering into sink. On failure returns 1 and fills strError with a text the user
    // can act on.
    virtual int Open(MidiInSink sink, std::string& strError) = 0;
    // Stops delivering; when it returns, sink is no longer called.
    virtual void Close() = 0;
    // The source's name as the user knows it.
    virtual std::string Name() const = 0;
    // True, with the reason in strWhy, when the source has gone since it was opened (a MIDI
    // keyboard unplugged).
    virtual bool InputLost(std::string& strWhy) const {
        (void)strWhy;
        return false;
    }
};

class CMidiInDevice {
public:
    CMidiInDevice();
    ~CMidiInDevice();
    CMidiInDevice(const CMidiInDevice&) = delete;
    CMidiInDevice& operator=(const CMidiInDevice&) = delete;

    // The echo channel: the channel the song's own instrument plays on.
    static constexpr int kEchoChannel = 0;

    // Makes pBackend the source (the previous one is closed first). Returns 0, or 1 with
    // strError set; then the device has no source.
    int Open(std::unique_ptr<IMidiInBackend> pBackend, std::string& strError);
    // Closes the source (if any); notes still held are released on the output and to the
    // listener.
    void Close();
    bool IsOpen() const { return m_pBackend != nullptr; }
    // The open source, or null.
    IMidiInBackend* Backend() const { return m_pBackend.get(); }
    // The open source's name; empty while closed.
    std::string Name() const;
    // The open source has gone (see IMidiInBackend::InputLost); false while closed.
    bool InputLost(std::string& strWhy) const;

    void SetListener(IMidiInListener* pListener);
    // The practice run, told of every event before the listener (the song waiting for the
    // learner goes on without a detour through the window).
    void SetRunListener(IMidiInListener* pListener);
    // The output the echo goes through; null: no echo.
    void SetEchoOutput(CMidiOutDevice* pOutput);
    // Echo on (default) or off.
    void SetEcho(bool bEcho);
    bool Echo() const;
    // The clock stamped on events delivered without a time. Default: steady clock, nanoseconds.
    void SetClock(std::function<int64_t()> fnClock);

    // One message from a source (any thread). Note-on with velocity 0 is a note-off.
    void Receive(const uint8_t* pData, size_t uLength, int64_t nTime = -1);
    // The mouse on the on-screen keyboard: one key held at a time.
    void MouseDown(int nKey, int nVelocity);
    void MouseUp();

private:
    // Under m_lock: sends the echo and informs the listener. bFromSource: the event came from
    // the chosen source (not the mouse).
    void DeliverLocked(const MidiInEvent& event, bool bFromSource);
    // Under m_lock: releases every note still held (closing the source).
    void ReleaseHeldLocked(int64_t nTime);

    std::unique_ptr<IMidiInBackend> m_pBackend;
    mutable std::mutex m_lock;
    IMidiInListener* m_pListener = nullptr;
    IMidiInListener* m_pRunListener = nullptr;
    CMidiOutDevice* m_pEchoOut = nullptr;
    bool m_bEcho = true;
    std::function<int64_t()> m_fnClock;
    std::string m_strSourceName; // the open source's name, for the echo-loop check
    bool m_abHeld[128] = {};     // keys held by the chosen source or the mouse
    int m_nMouseKey = -1;        // the key the mouse holds
    bool m_bSustain = false;     // the sustain pedal is down
};
