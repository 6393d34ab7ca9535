#include "playback/Transport.h"

#include "playback/Playlist.h"

#include <ctime>

CTransport::CTransport(CSequencer& sequencer) : m_sequencer(sequencer) {
    m_sequencer.m_pView = this;
    m_sequencer.m_pOctaveShift = &m_nOctaveShift;
}

CTransport::~CTransport() {
    m_sequencer.Stop();
    if (m_sequencer.m_pView == this)
        m_sequencer.m_pView = nullptr;
    m_sequencer.m_pOctaveShift = nullptr;
}

TransportState CTransport::State() const {
    if (IsContinuousPlay())
        return TransportState::Continuous;
    if (!m_sequencer.IsRunning())
        return TransportState::Stopped;
    return m_sequencer.m_bRangeMode.load() != 0 ? TransportState::Range : TransportState::Playing;
}

bool CTransport::IsPracticeRun() const {
    return m_sequencer.GetHandMode(kRightHand) == HandMode::Practise ||
           m_sequencer.GetHandMode(kLeftHand) == HandMode::Practise;
}

TransportResult CTransport::StartRun(int nProgram) {
    if (m_sequencer.IsRunning())
        return TransportResult::AlreadyRunning;
    if (!m_sequencer.m_pMidiOut->IsOpen())
        return TransportResult::OutputLost;
    m_sequencer.m_pMidiOut->SendShort(0xC0, nProgram, 0);
    // The run number moves before the first tick can end the run; a start that plays nothing
    // keeps the run before it, whose end may still be on its way to the view.
    const uint32_t uPrevious = m_uRun.load();
    m_uRun = uPrevious + 1;
    const int nResult = m_sequencer.Start();
    if (nResult != 0)
        m_uRun = uPrevious;
    switch (nResult) {
    case 0:
        return TransportResult::Started;
    case 1:
        return TransportResult::AlreadyRunning;
    case 2:
        return TransportResult::NothingToPlay;
    default:
        return TransportResult::NoTimer;
    }
}

TransportResult CTransport::Start(int nProgram) {
    return StartRun(nProgram);
}

void CTransport::PrepareToPlay() {
    // After the end of the song play starts again from the beginning; otherwise it resumes
    // where the last playback stopped.
    if (m_sequencer.AnyTrackAtEnd())
        m_sequencer.RewindAll();
    m_sequencer.m_bRangeMode = 0;
}

TransportResult CTransport::Play(int nProgram) {
    if (m_sequencer.IsRunning())
        return TransportResult::AlreadyRunning;
    if (!m_sequencer.m_pMidiOut->IsOpen())
        return TransportResult::OutputLost;
    PrepareToPlay();
    return StartRun(nProgram);
}

bool CTransport::PrepareRange(int nFirst, int nLast) {
    if (m_sequencer.SetRange(nFirst, nLast) != 0)
        return false;
    m_sequencer.m_bRangeMode = 1;
    return true;
}

TransportResult CTransport::PlayRange(int nFirst, int nLast, int nProgram) {
    if (m_sequencer.IsRunning())
        return TransportResult::AlreadyRunning;
    if (!PrepareRange(nFirst, nLast))
        return TransportResult::NothingToPlay;
    return StartRun(nProgram);
}

TransportResult CTransport::PlayFromMeasure(int nMeasure, int nProgram) {
    Stop(false);
    m_sequencer.m_bRangeMode = 0;
    m_sequencer.SeekAllToMeasure(nMeasure);
    return StartRun(nProgram);
}

void CTransport::Stop(bool bEndRound) {
    // Also when stopped: the stop's reset cuts whatever still sounds.
    m_sequencer.Stop();
    if (bEndRound)
        EndContinuousPlay();
}

int CTransport::SwitchOutput(const MidiOutOptions& choice, int nProgram, std::string& strError,
                             const MidiOutOpener& fnOpen) {
    return SwitchMidiOutput(m_sequencer, choice, nProgram, strError, fnOpen,
                            [this, nProgram] { StartRun(nProgram); });
}

void CTransport::AcceptPlaylist(const std::vector<std::string>& aLines, bool bRandom) {
    m_aPlaylist = aLines;
    m_bRandomPlay = bRandom ? 1 : 0;
    m_pnPlayOrder.resize(aLines.size());
    for (size_t i = 0; i < aLines.size(); ++i)
        m_pnPlayOrder[i] = static_cast<int32_t>(i);
    if (bRandom)
        ShufflePlayOrder(m_pnPlayOrder, static_cast<uint32_t>(std::time(nullptr)));
}

void CTransport::ClearPlaylist() {
    m_aPlaylist.clear();
    m_pnPlayOrder.clear();
    m_nPlayPos = 0;
}

bool CTransport::BeginContinuousPlay() {
    Stop();
    if (m_aPlaylist.empty())
        return false;
    m_nEndedRun = -1; // an end of a run before this round is no song of it
    m_bContinuousPlay = 1;
    m_nPlayPos = 0;
    return true;
}

bool CTransport::TakeSongEnd() {
    // Only the end of the run now current, and only once.
    int64_t nEnded = m_uRun.load();
    if (!m_nEndedRun.compare_exchange_strong(nEnded, -1))
        return false;
    return IsContinuousPlay();
}

std::string CTransport::NextPlaylistSong() {
    const int32_t nSongs = PlaylistSize();
    if (nSongs == 0)
        return {};
    for (int32_t nTried = 0; nTried < nSongs; ++nTried) {
        if (m_nPlayPos < 0 || m_nPlayPos > nSongs - 1)
            m_nPlayPos = 0;
        const int32_t nIndex = m_nPlayPos < static_cast<int32_t>(m_pnPlayOrder.size())
                                   ? m_pnPlayOrder[static_cast<size_t>(m_nPlayPos)]
                                   : m_nPlayPos;
        ++m_nPlayPos;
        if (nIndex >= 0 && nIndex < nSongs)
            return m_aPlaylist[static_cast<size_t>(nIndex)];
    }
    return {};
}

void CTransport::OnSeqMeasure(int32_t nMeasure) {
    if (ISequencerNotify* pListener = m_pListener.load())
        pListener->OnSeqMeasure(nMeasure);
}

void CTransport::OnSeqKey(const KeyDisplayRec& rec) {
    if (ISequencerNotify* pListener = m_pListener.load())
        pListener->OnSeqKey(rec);
}

void CTransport::OnSeqEnd() {
    // The sequencer reports every end of a song; the view hears of it only in continuous play
    // or a practice run (whose results it shows), and once per run.
    if (!IsContinuousPlay() && !IsPracticeRun())
        return;
    const int64_t nRun = m_uRun.load();
    if (m_nEndedRun.exchange(nRun) == nRun)
        return; // this run's end is on its way already
    if (ISequencerNotify* pListener = m_pListener.load())
        pListener->OnSeqEnd();
}
