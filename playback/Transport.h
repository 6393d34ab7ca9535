// The transport: the one place where playback is started, stopped, moved and switched to
// another output. Play, Play range, a measure chosen on the measure bar, continuous play of the
// play list, the output choice and the settings that restart a playing song all go through it.
//
// It owns the playback state of the whole program: the octave shift the sequencer applies,
// continuous play with its play list and cursor. It sits between the sequencer and the view:
// the sequencer's notifications reach it on the timer thread and it passes each on to its
// listener exactly once; the end of a song is passed on only while continuous play is on or a
// hand is practised, and only once per run (TakeSongEnd), so that a stale end never moves the play
// list twice.
//
// Threads: every command is called from the UI thread; the ISequencerNotify side runs on the
// sequencer's timer thread (or the external clock's caller).
#pragma once

#include "playback/MidiOutChoice.h"
#include "playback/Sequencer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where the transport stands. A practice run (a hand left to the learner) is a flag of the run,
// not a state of its own (IsPracticeRun).
enum class TransportState { Stopped, Playing, Range, Continuous };

// What a transport command came to.
enum class TransportResult {
    Started,        // playback runs
    AlreadyRunning, // the sequencer was already running (nothing changed)
    NothingToPlay,  // every track is at its end, or the range holds no note
    NoTimer,        // the timer thread could not be made
    OutputLost,     // the output is closed (it went away): nothing is played into silence
    NoPlayer,       // no sequencer
};

class CTransport : public ISequencerNotify {
public:
    // Plays through sequencer (which must outlive the transport); the transport becomes the
    // receiver of its notifications.
    explicit CTransport(CSequencer& sequencer);
    ~CTransport() override;
    CTransport(const CTransport&) = delete;
    CTransport& operator=(const CTransport&) = delete;

    CSequencer& Sequencer() const { return m_sequencer; }

    // Receives the notifications (measure, key, the end of a song in continuous play or a
    // practice run) on the timer thread; it must only queue them. May be null.
    void SetListener(ISequencerNotify* pListener) { m_pListener = pListener; }

    TransportState State() const;
    bool IsRunning() const { return m_sequencer.IsRunning(); }
    // A hand is left to the learner in this run.
    bool IsPracticeRun() const;

    // Play: from where the last playback stopped, or from the beginning after the end; a range
    // that repeated is left. nProgram is the song's instrument.
    TransportResult Play(int nProgram);
    // Play's preparation alone (the start follows with Start once the output is there).
    void PrepareToPlay();
    // Repeats nFirst..nLast (measures the caller checked) until stopped.
    TransportResult PlayRange(int nFirst, int nLast, int nProgram);
    // PlayRange's preparation alone: the range is set and the tracks stand at its start. False
    // when a track cannot map the range.
    bool PrepareRange(int nFirst, int nLast);
    // Plays on from measure nMeasure (a measure chosen on the measure bar): a range that
    // repeated is left, so that a measure after it does not jump back into it. Stops first.
    TransportResult PlayFromMeasure(int nMeasure, int nProgram);
    // Starts the sequencer where its tracks stand (a resume after a change that stopped it),
    // with the song's instrument first.
    TransportResult Start(int nProgram);
    // Stops playback (also when stopped: the stop's reset cuts whatever still sounds);
    // bEndRound also ends continuous play (the user's Stop).
    void Stop(bool bEndRound = true);

    // Makes `choice` the output (see SwitchMidiOutput); a song that plays goes on from the same
    // place on the new output. 0 on success, 1 with strError saying why.
    int SwitchOutput(const MidiOutOptions& choice, int nProgram, std::string& strError,
                     const MidiOutOpener& fnOpen = {});

    // ---- continuous play --------------------------------------------------------------------
    // The panel's OK: the lines become the play list, the order 0..n-1, shuffled when bRandom.
    void AcceptPlaylist(const std::vector<std::string>& aLines, bool bRandom);
    // Forgets the play list (the window closes).
    void ClearPlaylist();
    // Starts a round of the play list from its first song (the caller then opens and plays
    // NextPlaylistSong). False when the list is empty.
    bool BeginContinuousPlay();
    bool IsContinuousPlay() const { return m_bContinuousPlay.load() != 0; }
    void EndContinuousPlay() { m_bContinuousPlay = 0; }
    // Called on the UI thread for the end notice its listener got: true exactly once for the
    // run that ended while continuous play is on, false for a notice that is stale (a later run
    // has started, the round was stopped, or the end was taken already).
    bool TakeSongEnd();
    // The path of the next song of the round, advancing the cursor (wrapping round at the end
    // of the list), or an empty string when the list is empty.
    std::string NextPlaylistSong();
    int32_t PlaylistSize() const { return static_cast<int32_t>(m_aPlaylist.size()); }

    // ISequencerNotify (timer thread): passed on to the listener.
    void OnSeqMeasure(int32_t nMeasure) override;
    void OnSeqKey(const KeyDisplayRec& rec) override;
    void OnSeqEnd() override;

    // Octave shift of the whole song (-1, 0 or +1): every note number the sequencer sends is
    // raised by 12 times this value, read at the moment the message is played.
    std::atomic<int32_t> m_nOctaveShift{0};
    // Continuous play of the play list is on.
    std::atomic<int32_t> m_bContinuousPlay{0};
    // Full paths of the play-list songs, in list order (the list shown when the play-list
    // dialog opens again is the one last accepted).
    std::vector<std::string> m_aPlaylist;
    // Play order: a permutation of 0..n-1, indexes into m_aPlaylist.
    std::vector<int32_t> m_pnPlayOrder;
    // Position in m_pnPlayOrder of the next song to play.
    int32_t m_nPlayPos = 0;
    // The random-order box when the list was last accepted (and when the dialog opens).
    int32_t m_bRandomPlay = 0;

private:
    TransportResult StartRun(int nProgram);

    CSequencer& m_sequencer;
    std::atomic<ISequencerNotify*> m_pListener{nullptr};
    // Runs started through the transport; the end notice names the run it ended.
    std::atomic<uint32_t> m_uRun{0};
    // The run whose end was passed on and not taken yet (-1: none).
    std::atomic<int64_t> m_nEndedRun{-1};
};
