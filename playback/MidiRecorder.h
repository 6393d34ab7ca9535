// A MIDI output that records every message with the time it was sent, for tests and the
// timing benchmark. It can also be told to fail, to exercise the device's result rules.
#pragma once

#include "playback/MidiOutDevice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct RecordedMidiEvent {
    enum class Kind { Open, Close, Short, Long, Reset };
    Kind m_kind = Kind::Short;
    int64_t m_nTime = 0;          // the recording's clock when the event arrived
    uint32_t m_uShort = 0;        // packed message (Short)
    std::vector<uint8_t> m_aLong; // the bytes (Long)
};

// What a recorder has received; shared between the recorder and the test that reads it.
// Thread-safe: the sequencer thread records while another thread may read.
class CMidiRecording {
public:
    CMidiRecording();

    // The clock stamped on every event. Default: steady clock in nanoseconds.
    std::function<int64_t()> m_fnClock;

    // Failure injection: the next n calls of that kind fail (-1: all of them).
    std::atomic<int> m_nFailOpen{0};
    std::atomic<int> m_nFailClose{0};
    std::atomic<int> m_nFailShort{0};
    std::atomic<int> m_nFailLong{0};
    std::atomic<int> m_nFailReset{0};
    // Called at the start of every Open, on the opening thread: a test holds an open there to
    // see what happens while an output is still opening (a SoundFont loading).
    std::function<void()> m_fnBeforeOpen;
    // The last gain set in place (SetGain), or -1.
    std::atomic<double> m_dGain{-1.0};
    // The output counts as gone (OutputLost) while this is set.
    std::atomic<bool> m_bLost{false};

    void Record(RecordedMidiEvent event);
    std::vector<RecordedMidiEvent> Events() const;
    // Only the short messages, in order.
    std::vector<uint32_t> ShortMessages() const;
    size_t Count(RecordedMidiEvent::Kind kind) const;
    // Calls that reached the recorder, failed ones included.
    int Calls(RecordedMidiEvent::Kind kind) const;
    void Clear();
    // Reserves room so that recording does not allocate (benchmark).
    void Reserve(size_t uEvents);

    // Calls that arrived while another call of the same output was still running: the device's
    // lock keeps this at 0.
    std::atomic<int> m_nOverlappingCalls{0};
    std::atomic<int> m_nCallsInside{0};

    // Takes one failure of a counter; true if this call is to fail.
    static bool TakeFailure(std::atomic<int>& nCounter);
    void CountCall(RecordedMidiEvent::Kind kind);

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedMidiEvent> m_aEvents;
    int m_aCalls[5] = {0, 0, 0, 0, 0};
};

class CMidiRecorder : public IMidiOutBackend {
public:
    explicit CMidiRecorder(std::shared_ptr<CMidiRecording> pRecording);

    int Open(std::string& strError) override;
    int Close() override;
    int SendShort(uint32_t uMsg) override;
    int SendLong(const uint8_t* pData, uint32_t uLength) override;
    int Reset() override;
    std::string Name() const override { return "recorder"; }
    bool OutputLost(std::string& strWhy) const override;
    bool SetGain(double dGain) override;

private:
    std::shared_ptr<CMidiRecording> m_pRecording;
};

// A backend factory that hands out recorders writing into pRecording.
MidiOutBackendFactory MakeRecorderFactory(std::shared_ptr<CMidiRecording> pRecording);
