// The MIDI output device: the only object through which Melvora makes sound.
//
// CMidiOutDevice wraps one MIDI output behind a small backend interface. Three backends exist:
// the embedded FluidSynth synthesizer (the default output, standing for MIDI_MAPPER), an
// external port through RtMidi, and a recorder used by the tests and the timing benchmark.
//
// Results: 1 means the output reported an error, 0 means success or that nothing was done
// because the device is closed. No caller acts on the result of a send.
//
// Threads: the sequencer thread sends the song's notes and resets at the end of a song; the UI
// thread sends program changes (also during playback), test chords and stops, and opens, closes
// and switches the output. The device is the only way to its output and has one lock: every
// public operation holds it for its whole run, so no two calls ever meet inside a backend. A
// backend opened by a device is called only by that device with the lock held; every backend
// operation begins with CheckDeviceLock(), which ends the program at once on a call from
// anywhere else, so a broken rule shows in the first test that breaks it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CMidiOutDevice;

// Device number of the program's default MIDI output (the embedded synthesizer unless
// --midi-out chose another port). Any other number names an external port by its index.
inline constexpr uint32_t MIDI_MAPPER = 0xFFFFFFFFu;

// One MIDI output as the device sees it. All operations return 0 on success, 1 on an error.
// Once a device has opened it, it is called only by that device, under the device's lock.
class IMidiOutBackend {
public:
    virtual ~IMidiOutBackend() = default;

    // The device that opened this output; null for an output used on its own (tests, tools).
    const CMidiOutDevice* m_pDevice = nullptr;

    // Opens the output. On failure fills strError with a text the user can act on.
    virtual int Open(std::string& strError) = 0;
    virtual int Close() = 0;
    // A packed channel message: status | data1 << 8 | data2 << 16 (2 or 3 bytes by status).
    virtual int SendShort(uint32_t uMsg) = 0;
    // A complete system-exclusive message including its leading 0xF0. The bytes are copied.
    virtual int SendLong(const uint8_t* pData, uint32_t uLength) = 0;
    // Ends every sounding note (all notes off and sound off on all 16 channels, and whatever
    // the output offers beyond that).
    virtual int Reset() = 0;
    // Human-readable name of the output, e.g. for the status of --list-midi-outputs.
    virtual std::string Name() const = 0;
    // True, with the reason in strWhy, when the open output has gone since it was opened (the
    // sound server has stopped, the device has been unplugged). Asked by the device, under its
    // lock, about once a second while a song plays: it must answer quickly.
    virtual bool OutputLost(std::string& strWhy) const {
        (void)strWhy;
        return false;
    }
    // True, with the file and the system's reason in strWhy, when the output writes its audio
    // to a file as it plays and that writing has failed (a full disk, a file-size limit): the
    // writing has stopped there. Each failure is given out once. Asked like OutputLost.
    virtual bool TakeAudioFileFailure(std::string& strWhy) {
        (void)strWhy;
        return false;
    }
    // Sets the output's volume in place (the synthesizer's gain, 0-10), with no new output and
    // no gap in what plays. False when this output has no volume of its own.
    virtual bool SetGain(double dGain) {
        (void)dGain;
        return false;
    }
    // Loads another SoundFont in place of the output's own, keeping everything else (its audio
    // file goes on where it stands). 0; 1 with strError set, the old SoundFont kept; 2 for an
    // output without a SoundFont.
    virtual int ReplaceSoundFont(const std::string& strPath, std::string& strError) {
        (void)strPath;
        (void)strError;
        return 2;
    }

protected:
    // The first step of every operation of a backend: an output that belongs to a device may
    // only be called by a thread that holds the device's lock; any other call ends the program.
    void CheckDeviceLock() const;
};

// Volume of the embedded synthesizer in percent of the loudest setting, and the volume it has
// before the user chooses one.
inline constexpr int kMinSynthVolume = 0;
inline constexpr int kMaxSynthVolume = 100;
inline constexpr int kDefaultSynthVolume = 50;

// The output a device opens: the command line's options (MidiOutOptions.h) with the remembered
// choice of the windows.
struct MidiOutOptions {
    bool m_bListOutputs = false;         // --list-midi-outputs
    std::string m_strPort;               // --midi-out; empty or "synth": the embedded synthesizer
    std::string m_strSoundFont;          // --soundfont; empty: search the usual places
    std::string m_strAudioFile;          // --audio-file; empty: play through the sound system
    int m_nVolume = kDefaultSynthVolume; // synthesizer volume in percent (chosen in the window)
    bool m_bListInputs = false;          // --list-midi-inputs
    std::string m_strInput;              // --midi-in; empty: none chosen (see MidiInChoice.h)
    bool m_bEcho = true;                 // the learner's notes sound through the output
};

// Creates the backend for a device number (MIDI_MAPPER or an external port index).
using MidiOutBackendFactory = std::function<std::unique_ptr<IMidiOutBackend>(uint32_t uDeviceId)>;

class CMidiOutDevice {
public:
    CMidiOutDevice();
    virtual ~CMidiOutDevice();
    CMidiOutDevice(const CMidiOutDevice&) = delete;
    CMidiOutDevice& operator=(const CMidiOutDevice&) = delete;

    // The score view that owns the device. Open refuses to open the output while it is null.
    const void* m_hOwnerWnd = nullptr;
    // Device number: MIDI_MAPPER (the program's default output) or an external port index.
    uint32_t m_uDeviceId = MIDI_MAPPER;

    // The output this device opens (the device number MIDI_MAPPER): set at start-up, before
    // the device opens, and again when the user switches to another output.
    MidiOutOptions m_options;
    // The options this run's command line gave (set at start-up): they win over the remembered
    // choice for this run only, and are never remembered.
    MidiOutOptions m_commandLineOptions;
    // How Open creates the backend. Empty: the configured output (CreateMidiOutBackend with
    // m_options and m_commandLineOptions). Tests install a recorder.
    MidiOutBackendFactory m_fnCreateBackend;
    // Why the last Open failed, in words the user can act on; empty after a successful Open.
    std::string m_strOpenError;

    int Open();
    // How an open begun with BeginOpen starts.
    enum class OpenStart {
        Now,
        // The worker waits for ReleaseOpen (or FinishOpen) before it opens: the window starts
        // the loading of a SoundFont once it has been painted, so that the load does not take
        // the processor from the window's first paint.
        WhenReleased,
    };
    // Starts Open on a worker thread, so that the window is shown while a SoundFont loads.
    // Until FinishOpen has returned, the caller changes none of the device's settings; the
    // operations may be called: Reset does nothing (nothing has sounded yet), the others wait
    // for the open.
    void BeginOpen(OpenStart start = OpenStart::Now);
    // Lets an open begun with OpenStart::WhenReleased go ahead (nothing otherwise).
    void ReleaseOpen();
    // fn is called once when the open begun with BeginOpen has finished: on the opening thread,
    // or at once on this one when it has already finished. An empty fn takes back an earlier
    // one, which is then never called after this returns. fn must not call the device.
    void WhenOpenFinished(std::function<void()> fn);
    // An open begun with BeginOpen has not been finished yet.
    bool IsOpening() const { return m_pendingOpen.valid(); }
    // Waits for the open begun with BeginOpen (releasing it first) and returns what Open
    // returned.
    int FinishOpen();
    // The backend Open would open now (m_fnCreateBackend, else the program's configured output).
    std::unique_ptr<IMidiOutBackend> CreateBackend() const;
    // Makes an output that the caller has already opened on its own the device's output (from
    // now on called only under the device's lock). The previous one is closed without a reset:
    // the caller stops it first (the sequencer's Stop resets it), so that its notes are cut
    // exactly once.
    void ReplaceOutput(std::unique_ptr<IMidiOutBackend> pOpened);
    // Opens the given backend as the device's output (Close first; refused while
    // m_hOwnerWnd is null, like Open). For an output built by the caller, e.g. an offline
    // synthesizer that renders a song to a file.
    int OpenBackend(std::unique_ptr<IMidiOutBackend> pBackend);
    int Close();
    void Reset();
    bool IsOpen() const;
    // The open output has gone (see IMidiOutBackend::OutputLost); false while closed.
    bool OutputLost(std::string& strWhy) const;
    // The open output's audio file could not be written (see
    // IMidiOutBackend::TakeAudioFileFailure); false while closed.
    bool TakeAudioFileFailure(std::string& strWhy);
    // The open output's volume and SoundFont changed in place (see IMidiOutBackend); false, or
    // 2, while closed.
    bool SetGain(double dGain);
    int ReplaceSoundFont(const std::string& strPath, std::string& strError);
    // The open output's name; empty while closed.
    std::string OutputName() const;
    int SendShort(int nStatus, int nData1, int nData2);
    int SendLong(const uint8_t* pData, uint32_t uLength);
    // Runs f with the device's lock held, for a caller that drives its own output beyond the
    // four operations (the offline synthesizer renders its audio so). Returns f's result.
    int RunLocked(const std::function<int()>& f);

    // Whether the calling thread holds the device's lock (what CheckDeviceLock asks).
    bool LockHeldByThisThread() const { return m_lockOwner.load() == std::this_thread::get_id(); }

    // How many times a failing reset is tried again after the first attempt.
    static constexpr int kResetRetries = 50;

private:
    class CLock;
    int CloseLocked();
    void ResetLocked();

    // The open output; null while closed. The device is open exactly when this is non-null.
    std::unique_ptr<IMidiOutBackend> m_hMidiOut;
    mutable std::mutex m_lock;
    mutable std::atomic<std::thread::id> m_lockOwner{};
    std::future<int> m_pendingOpen;          // the open begun by BeginOpen, until FinishOpen
    std::atomic<bool> m_bOpenRunning{false}; // the open begun by BeginOpen is under way
    std::mutex m_openNoticeMutex;            // guards the four below
    bool m_bOpenHeld = false;                // the open begun waits for ReleaseOpen
    bool m_bOpenCancelled = false;           // the device ends before it was released
    std::condition_variable m_openReleased;  // told when it no longer waits
    bool m_bOpenDone = false;                // the open begun by BeginOpen has finished
    std::function<void()> m_fnOpenFinished;  // told when it finishes
};

// Packs a channel message the way the port takes it: status | data1 << 8 | data2 << 16.
// The data bytes are not masked.
uint32_t PackShortMsg(int nStatus, int nData1, int nData2);
