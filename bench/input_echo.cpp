// From a note arriving at the input until its echo has been sent to the output. The note takes
// the real path: a thread of its own hands it to the input device as RtMidi's input thread
// does, the device echoes it through the MIDI output device (its lock included) into a
// recorder, whose clock stamps the moment the message arrived.
//
// Run: bench/input_echo
#include "playback/MidiInDevice.h"
#include "playback/MidiOutDevice.h"
#include "playback/MidiRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main() {
    constexpr int kRounds = 20000;
    auto pRecording = std::make_shared<CMidiRecording>();
    pRecording->m_fnClock = Now;
    pRecording->Reserve(kRounds + 8);
    CMidiOutDevice output;
    int nOwner = 0;
    output.m_hOwnerWnd = &nOwner;
    output.m_fnCreateBackend = MakeRecorderFactory(pRecording);
    if (output.Open() != 0)
        return 1;
    CMidiInDevice input;
    input.SetEchoOutput(&output);

    std::vector<int64_t> aSent(kRounds);
    std::thread rtmidi([&] {
        for (int n = 0; n < kRounds; ++n) {
            const uint8_t aMessage[3] = {static_cast<uint8_t>(n % 2 == 0 ? 0x90 : 0x80),
                                         static_cast<uint8_t>(48 + (n / 2) % 36), 90};
            if (n % 64 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            aSent[static_cast<size_t>(n)] = Now();
            input.Receive(aMessage, 3);
        }
    });
    rtmidi.join();

    std::vector<double> aMicros;
    size_t uNext = 0;
    for (const RecordedMidiEvent& event : pRecording->Events()) {
        if (event.m_kind != RecordedMidiEvent::Kind::Short || uNext >= aSent.size())
            continue;
        aMicros.push_back(static_cast<double>(event.m_nTime - aSent[uNext++]) / 1000.0);
    }
    if (aMicros.size() != static_cast<size_t>(kRounds)) {
        std::printf("only %zu of %d echoes arrived\n", aMicros.size(), kRounds);
        return 1;
    }
    std::sort(aMicros.begin(), aMicros.end());
    std::printf("input note -> echo sent to the output, %zu notes: median %.2f us, 99th "
                "percentile %.2f us, max %.1f us (target: median <= 1000 us)\n",
                aMicros.size(), aMicros[aMicros.size() / 2], aMicros[aMicros.size() * 99 / 100],
                aMicros.back());
    return aMicros[aMicros.size() / 2] <= 1000.0 ? 0 : 1;
}
