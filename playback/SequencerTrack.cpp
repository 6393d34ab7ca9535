// A track of the sequencer: reading its event stream, playing the events that fall due and
// the table of its measure markers.
#include "playback/Sequencer.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <utility>

namespace {

int32_t SaturateToInt32(int64_t nValue) {
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Number of data bytes that follow a channel status.
uint32_t DataBytesFor(uint8_t byStatus) {
    const uint8_t byKind = byStatus & 0xF0;
    return (byKind == 0xC0 || byKind == 0xD0) ? 1 : 2;
}

} // namespace

CSequencerTrack::CSequencerTrack(CSequencer* pOwner) : m_pOwner(pOwner) {
    Rewind();
}

uint32_t CSequencerTrack::StreamEnd() const {
    return std::min<uint64_t>(m_uLength, m_aEvents.size());
}

bool CSequencerTrack::ReadVarLen(uint32_t& uPos, uint32_t& uValue) const {
    // 7 bits per byte, most significant group first; bit 7 set on every byte but the last.
    // No limit on the number of bytes: a longer quantity keeps its low 32 bits.
    const uint32_t uEnd = StreamEnd();
    uint32_t uValueSoFar = 0;
    for (uint32_t uPosNow = uPos; uPosNow < uEnd; ++uPosNow) {
        const uint8_t byByte = m_aEvents[uPosNow];
        uValueSoFar = (uValueSoFar << 7) + (byByte & 0x7F);
        if ((byByte & 0x80) == 0) {
            uPos = uPosNow + 1;
            uValue = uValueSoFar;
            return true;
        }
    }
    return false;
}

void CSequencerTrack::ResetPlayState(uint32_t uCursor) {
    m_uCursor = uCursor;
    m_nElapsed = 0;
    // A run starts at the beginning or at a measure marker, whose time the table holds.
    m_nStreamTime = 0;
    const auto it = std::lower_bound(m_aMeasureOffsets.begin(), m_aMeasureOffsets.end(), uCursor);
    if (uCursor != 0 && it != m_aMeasureOffsets.end() && *it == uCursor &&
        m_aMeasureTimes.size() == m_aMeasureOffsets.size()) {
        m_nStreamTime = m_aMeasureTimes[static_cast<size_t>(it - m_aMeasureOffsets.begin())];
    }
    m_bFinished = false;
    m_byRunningStatus = 0;
    m_nRecordHand = -1;
    m_uOnsetPos = 0;
    m_uOnsetEnd = 0;
    m_bOnsetPassed = true;
    m_bHeld = false;
    // Position 0 with value 0 is a valid cache entry: a track read from offset 0 treats its
    // first delta as 0 when deciding whether the first event is due.
    m_uDeltaCachePos = 0;
    m_nDeltaCache = 0;
}

void CSequencerTrack::Rewind() {
    ResetPlayState(0);
}

void CSequencerTrack::RewindToRange() {
    ResetPlayState(m_uRangeStartPos);
    if (m_pOwner)
        m_pOwner->m_nRate = 480;
}

void CSequencerTrack::SeekToMeasure(int nMeasure) {
    // Markers are found by the measure number they carry: a measure without notes has none, so
    // its position in the table is not its number. Outside the song: measure 1.
    int nIndex = nMeasure >= 1 ? FindMarker(nMeasure) : -1;
    if (nIndex < 0)
        nIndex = 0;
    ResetPlayState(m_aMeasureOffsets.empty() ? 0 : m_aMeasureOffsets[static_cast<size_t>(nIndex)]);
    if (m_pOwner)
        m_pOwner->m_nRate = 480;
}

int CSequencerTrack::FindMarker(int nMeasure) const {
    for (size_t i = 0; i < m_aMarkerMeasures.size(); ++i) {
        if (m_aMarkerMeasures[i] >= nMeasure)
            return static_cast<int>(i);
    }
    return -1;
}

int CSequencerTrack::FindRangePositions(int nFirst, int nLast, uint32_t& uStart,
                                        uint32_t& uEnd) const {
    const int nMarkers = static_cast<int>(m_aMarkerMeasures.size());
    // The last marker ends the song and carries its number of measures.
    if (nMarkers == 0 || nFirst < 1 || nLast > m_aMarkerMeasures.back())
        return 1;
    const int nStart = FindMarker(nFirst);
    int nEnd = nLast == INT32_MAX ? -1 : FindMarker(nLast + 1);
    if (nEnd < 0)
        nEnd = nMarkers - 1;
    if (nStart < 0 || nEnd <= nStart)
        return 1;
    uStart = m_aMeasureOffsets[static_cast<size_t>(nStart)];
    uEnd = m_aMeasureOffsets[static_cast<size_t>(nEnd)];
    return 0;
}

bool CSequencerTrack::Arm() {
    // A track already at its end has nothing to play: it counts as finished without an end
    // notice, which only the timer thread sends when a song plays to its end.
    m_bFinished = AtEnd();
    return !m_bFinished;
}

int CSequencerTrack::SetRangePositions() {
    if (!m_pOwner)
        return 1;
    return FindRangePositions(m_pOwner->m_nRangeFirst, m_pOwner->m_nRangeLast, m_uRangeStartPos,
                              m_uRangeEndPos);
}

void CSequencerTrack::FinishDamaged() {
    // Nothing past the damage can be trusted: end the track as if its end had been played.
    m_uCursor = StreamEnd();
    if (!m_bFinished) {
        m_bFinished = true;
        if (m_pOwner)
            m_pOwner->TrackFinished();
    }
}

void CSequencerTrack::Advance(int nTicks) {
    m_nElapsed = SaturateToInt32(static_cast<int64_t>(m_nElapsed) + nTicks);
    const uint32_t uEnd = StreamEnd();
    for (;;) {
        if (m_bFinished || m_uCursor >= uEnd)
            return;

        // The delta before the next event, decoded once per position.
        if (m_uDeltaCachePos != m_uCursor) {
            uint32_t uPos = m_uCursor;
            uint32_t uDelta = 0;
            if (!ReadVarLen(uPos, uDelta)) {
                FinishDamaged();
                return;
            }
            m_uDeltaCachePos = m_uCursor;
            m_nDeltaCache = static_cast<int32_t>(uDelta);
        }
        if (m_nElapsed < m_nDeltaCache)
            return; // not due yet
        if (!PassOnset()) {
            // The song's clock holds at the onset: its event is due, no more.
            m_nElapsed = DeltaAtCursor();
            m_bHeld = true;
            return;
        }
        if (std::exchange(m_bHeld, false))
            m_nElapsed = DeltaAtCursor(); // it goes on from the tick it was let go

        uint32_t uDelta = 0;
        if (!ReadVarLen(m_uCursor, uDelta)) {
            FinishDamaged();
            return;
        }
        m_nElapsed =
            SaturateToInt32(static_cast<int64_t>(m_nElapsed) - static_cast<int32_t>(uDelta));
        m_nStreamTime += uDelta;

        if (m_pOwner && m_pOwner->m_bRangeMode.load() != 0 && m_uCursor >= m_uRangeEndPos) {
            // The range has been played through: stop every note and play it again.
            m_pOwner->Stop();
            m_pOwner->RewindAllToRange();
            m_pOwner->Start();
            return;
        }
        if (m_uCursor >= uEnd) { // a delta time without its event
            FinishDamaged();
            return;
        }

        const uint8_t byFirst = m_aEvents[m_uCursor];
        bool bOk = true;
        if (byFirst == 0xFF) {
            bOk = PlayMetaEvent();
        } else if (byFirst == 0xF0) {
            bOk = PlaySysExEvent();
        } else {
            if (byFirst >= 0x80) {
                m_byRunningStatus = byFirst;
                ++m_uCursor;
            }
            bOk = PlayChannelMessage();
        }
        if (!bOk) {
            FinishDamaged();
            return;
        }
        // A stream without an end-of-track event ends here.
        if (!m_bFinished && m_uCursor >= uEnd) {
            m_bFinished = true;
            if (m_pOwner)
                m_pOwner->TrackFinished();
        }
    }
}

int32_t CSequencerTrack::DeltaAtCursor() const {
    // The delta itself, not the cache, which takes the first delta of a stream as 0.
    uint32_t uPos = m_uCursor;
    uint32_t uDelta = 0;
    return ReadVarLen(uPos, uDelta) ? SaturateToInt32(uDelta) : m_nElapsed;
}

bool CSequencerTrack::PassOnset() {
    if (!m_pOwner || !m_pOwner->WaitsForLearner())
        return true;
    if (m_uCursor < m_uOnsetPos || m_uCursor >= m_uOnsetEnd) {
        // The first event of a new stream tick: what does it ask of the learner?
        m_aOnsetKeys.clear();
        m_uOnsetPos = m_uCursor;
        m_uOnsetEnd = ScanOnset(m_uCursor, m_aOnsetKeys);
        m_bOnsetPassed = m_aOnsetKeys.empty();
    }
    if (!m_bOnsetPassed)
        m_bOnsetPassed = m_pOwner->m_practice.MayPlayOnset(m_aOnsetKeys);
    return m_bOnsetPassed;
}

uint32_t CSequencerTrack::ScanOnset(uint32_t uPos, std::vector<uint8_t>& aKeys) const {
    const uint32_t uEnd = StreamEnd();
    uint8_t byStatus = m_byRunningStatus;
    bool bPractisedKey = false; // the key record just read is a practised hand's key-down
    for (bool bFirst = true; uPos < uEnd; bFirst = false) {
        uint32_t uNext = uPos;
        uint32_t uDelta = 0;
        if (!ReadVarLen(uNext, uDelta) || uNext >= uEnd || (!bFirst && uDelta != 0))
            break;
        const uint8_t byFirst = m_aEvents[uNext];
        uint32_t uLength = 0;
        if (byFirst == 0xFF) {
            uNext += 2;
            if (uNext > uEnd || !ReadVarLen(uNext, uLength) || uLength > uEnd - uNext)
                break;
        } else if (byFirst == 0xF0) {
            ++uNext;
            if (!ReadVarLen(uNext, uLength) || uLength > uEnd - uNext)
                break;
            // Key display record: tag, black, down, key index, hand, finger.
            bPractisedKey = uLength >= 5 && m_aEvents[uNext] == 0xFD && m_aEvents[uNext + 2] != 0 &&
                            m_pOwner && m_pOwner->IsHandPractised(m_aEvents[uNext + 4]);
        } else {
            if (byFirst >= 0x80) {
                byStatus = byFirst;
                ++uNext;
            }
            uLength = DataBytesFor(byStatus);
            if (uLength > uEnd - uNext)
                break;
            const int nShift = m_pOwner && m_pOwner->m_pOctaveShift
                                   ? m_pOwner->m_pOctaveShift->load(std::memory_order_relaxed)
                                   : 0;
            const int nKey = m_aEvents[uNext] + 12 * nShift;
            if (bPractisedKey && (byStatus & 0xF0) == 0x90 && m_aEvents[uNext + 1] != 0 &&
                nKey >= 0 && nKey <= 127 &&
                std::find(aKeys.begin(), aKeys.end(), nKey) == aKeys.end())
                aKeys.push_back(static_cast<uint8_t>(nKey));
            bPractisedKey = false;
        }
        uPos = uNext + uLength;
    }
    return uPos;
}

void CSequencerTrack::StartAtMarker() {
    uint32_t uPos = m_uCursor;
    uint32_t uDelta = 0;
    const uint32_t uEnd = StreamEnd();
    if (!ReadVarLen(uPos, uDelta) || uEnd - std::min(uPos, uEnd) < 4)
        return;
    // FF 06 length DE: the compiler's measure marker.
    if (m_aEvents[uPos] == 0xFF && m_aEvents[uPos + 1] == 0x06 && m_aEvents[uPos + 3] == 0xDE)
        m_nElapsed = std::max(m_nElapsed, SaturateToInt32(uDelta));
}

int64_t CSequencerTrack::TicksUntilDue() {
    if (m_bFinished || m_uCursor >= StreamEnd())
        return std::numeric_limits<int64_t>::max();
    if (m_uDeltaCachePos != m_uCursor) {
        uint32_t uPos = m_uCursor;
        uint32_t uDelta = 0;
        if (!ReadVarLen(uPos, uDelta))
            return 1; // damaged: the next tick finds it and ends the track
        m_uDeltaCachePos = m_uCursor;
        m_nDeltaCache = static_cast<int32_t>(uDelta);
    }
    // Advance runs only for a tick that brings at least one stream tick.
    return std::max<int64_t>(1, int64_t{m_nDeltaCache} - m_nElapsed);
}

bool CSequencerTrack::PlayMetaEvent() {
    const uint32_t uEnd = StreamEnd();
    uint32_t uPos = m_uCursor + 1;
    if (uPos >= uEnd)
        return false;
    const uint8_t byType = m_aEvents[uPos++];
    uint32_t uLength = 0;
    if (!ReadVarLen(uPos, uLength) || uLength > uEnd - uPos)
        return false;
    const uint8_t* pPayload = m_aEvents.data() + uPos;

    switch (byType) {
    case 0x06: // marker: a tag byte, then the value as a variable-length quantity
        if (uLength >= 2) {
            uint32_t uValuePos = uPos + 1;
            uint32_t uValue = 0;
            if (!ReadVarLen(uValuePos, uValue))
                return false;
            if (m_pOwner)
                m_pOwner->NotifyMeasure(static_cast<int32_t>(uValue));
        }
        break;
    case 0x07: // cue point: half-speed section on (A1) or off (A0)
        if (uLength >= 1 && m_pOwner) {
            if (pPayload[0] == 0xA0)
                m_pOwner->m_nRate = 480;
            else if (pPayload[0] == 0xA1)
                m_pOwner->m_nRate = 240;
        }
        break;
    case 0x2F: // end of track
        m_bFinished = true;
        if (m_pOwner)
            m_pOwner->TrackFinished();
        break;
    case 0x51: // set tempo: microseconds per quarter note, 24-bit big-endian
        if (uLength >= 3 && m_pOwner) {
            const uint32_t uMicros = (uint32_t{pPayload[0]} << 16) | (uint32_t{pPayload[1]} << 8) |
                                     uint32_t{pPayload[2]};
            if (uMicros == 0)
                return false;
            m_pOwner->m_nTempo = static_cast<int32_t>(60000000u / uMicros);
        }
        break;
    default:
        break;
    }
    m_uCursor = uPos + uLength;
    return true;
}

bool CSequencerTrack::PlaySysExEvent() {
    const uint32_t uEnd = StreamEnd();
    uint32_t uPos = m_uCursor + 1;
    uint32_t uLength = 0;
    if (!ReadVarLen(uPos, uLength) || uLength > uEnd - uPos)
        return false;
    if (uLength >= 1 && m_aEvents[uPos] == 0xFD) {
        // Key display record: the five bytes after 0xFD (zero where the record is short).
        KeyDisplayRec rec{};
        std::copy_n(m_aEvents.data() + uPos + 1, std::min<uint32_t>(uLength - 1, 5), rec.begin());
        m_nRecordHand = rec[3];
        if (m_pOwner)
            m_pOwner->NotifyKey(rec.data());
    } else if (m_pOwner && m_pOwner->m_pMidiOut) {
        std::vector<uint8_t> aMessage;
        aMessage.reserve(uLength + 1);
        aMessage.push_back(0xF0);
        aMessage.insert(aMessage.end(), m_aEvents.begin() + uPos,
                        m_aEvents.begin() + uPos + uLength);
        m_pOwner->m_pMidiOut->SendLong(aMessage.data(), static_cast<uint32_t>(aMessage.size()));
    }
    m_uCursor = uPos + uLength;
    return true;
}

bool CSequencerTrack::PlayChannelMessage() {
    const uint32_t uEnd = StreamEnd();
    const uint8_t byStatus = m_byRunningStatus;
    const uint32_t uData = DataBytesFor(byStatus);
    if (uData > uEnd - std::min(m_uCursor, uEnd))
        return false;
    CMidiOutDevice* pDevice = m_pOwner ? m_pOwner->m_pMidiOut.get() : nullptr;
    if (uData == 1) {
        if (pDevice)
            pDevice->SendShort(byStatus, m_aEvents[m_uCursor], 0);
    } else {
        // The song's octave shift, read now so that a change acts at once; the percussion
        // channel's notes are instruments, not pitches, and stay as they are.
        const int nShift = (byStatus & 0x0F) == 9 || !m_pOwner || !m_pOwner->m_pOctaveShift
                               ? 0
                               : m_pOwner->m_pOctaveShift->load(std::memory_order_relaxed);
        const int nKey = m_aEvents[m_uCursor] + 12 * nShift;
        uint8_t byVelocity = m_aEvents[m_uCursor + 1];
        // A note of a silent hand (its key record came just before) is not struck; its key
        // still lights. Note-offs always go out, so that a hand silenced mid-note ends it.
        const bool bStrike = (byStatus & 0xF0) == 0x90 && byVelocity != 0;
        bool bSilent = bStrike && m_pOwner && m_pOwner->IsHandSilent(m_nRecordHand);
        // A metronome click (the percussion channel) sounds only while the metronome is on.
        if (bStrike && m_pOwner && (byStatus & 0x0F) == 9) {
            byVelocity = m_pOwner->ClickVelocity(byVelocity);
            bSilent = byVelocity == 0;
        }
        if (pDevice && !bSilent)
            pDevice->SendShort(byStatus, nKey, byVelocity);
    }
    m_nRecordHand = -1;
    m_uCursor += uData;
    return true;
}

template <class F> void CSequencerTrack::WalkEvents(F&& onEvent) const {
    const uint32_t uEnd = StreamEnd();
    uint8_t byLastStatus = 0;
    uint32_t uPos = 0;
    int64_t nTime = 0;
    while (uPos < uEnd) {
        StreamEvent e;
        e.nTimeBefore = nTime;
        uint32_t uDelta = 0;
        if (!ReadVarLen(uPos, uDelta) || uPos >= uEnd)
            return;
        nTime += uDelta;
        e.nTime = nTime;
        e.byFirst = m_aEvents[uPos];
        if (e.byFirst == 0xFF || e.byFirst == 0xF0) {
            if (e.byFirst == 0xFF) {
                if (uEnd - uPos < 2)
                    return;
                e.byType = m_aEvents[uPos + 1];
                uPos += 2;
            } else {
                ++uPos;
            }
            if (!ReadVarLen(uPos, e.uLength) || e.uLength > uEnd - uPos)
                return;
            e.uPayload = uPos;
            uPos += e.uLength;
            onEvent(e);
        } else {
            if (e.byFirst >= 0x80) {
                byLastStatus = e.byFirst;
                ++uPos;
            }
            const uint32_t uData = DataBytesFor(byLastStatus);
            if (uData > uEnd - uPos)
                return;
            uPos += uData;
        }
    }
}

void CSequencerTrack::BuildMeasureTable() {
    std::vector<uint32_t> aOffsets;
    std::vector<int64_t> aTimes;
    std::vector<int32_t> aMarkerMeasures;
    aOffsets.reserve(1024);
    WalkEvents([&](const StreamEvent& e) {
        const uint32_t uLength = e.uLength;
        const uint32_t uPos = e.uPayload + uLength; // just past the event
        if (e.byFirst != 0xFF || e.byType != 0x06 || uLength < 1 || m_aEvents[e.uPayload] != 0xDE)
            return;
        // The offset of the marker's delta time when delta and length are one byte each, as
        // they are in a compiled stream.
        aOffsets.push_back(uPos - (uLength + 4));
        aTimes.push_back(e.nTimeBefore);
        // The measure number: the quantity after the tag.
        uint32_t uValuePos = e.uPayload + 1;
        uint32_t uMeasure = 0;
        const bool bValue = uLength >= 2 && ReadVarLen(uValuePos, uMeasure) && uValuePos <= uPos &&
                            uMeasure <= INT32_MAX;
        aMarkerMeasures.push_back(bValue ? static_cast<int32_t>(uMeasure) : 0);
    });
    aOffsets.shrink_to_fit();
    SetMeasureTable(std::move(aOffsets), std::move(aTimes), std::move(aMarkerMeasures));
}

void CSequencerTrack::SetMeasureTable(std::vector<uint32_t> aOffsets, std::vector<int64_t> aTimes,
                                      std::vector<int32_t> aMarkerMeasures) {
    m_aMeasureOffsets = std::move(aOffsets);
    m_aMeasureTimes = std::move(aTimes);
    m_aMarkerMeasures = std::move(aMarkerMeasures);
    m_nMarkerCount = static_cast<int32_t>(m_aMeasureOffsets.size());
    if (m_aMeasureOffsets.empty()) {
        m_aMeasureOffsets.assign(2, 0);
        m_aMeasureTimes.assign(2, 0);
    }
}

std::vector<StreamNote> CSequencerTrack::ListNotes() const {
    std::vector<StreamNote> notes;
    // Notes still held, by key and hand: the first struck is the first released.
    std::map<int, std::deque<size_t>> open;
    int64_t nTime = 0;
    WalkEvents([&](const StreamEvent& e) {
        nTime = e.nTime;
        if (e.byFirst != 0xF0 || e.uLength < 6 || m_aEvents[e.uPayload] != 0xFD)
            return;
        const uint8_t* r = m_aEvents.data() + e.uPayload + 1; // black, down, index, hand, finger
        if (r[3] > 1 || r[4] > 5 || r[2] >= (r[0] ? 36 : 52))
            return;
        const int nKey = (r[0] ? 1000 : 0) + r[2] * 2 + r[3];
        if (r[1] == 1) {
            open[nKey].push_back(notes.size());
            notes.push_back({e.nTime, e.nTime, r[0], r[2], r[3], r[4]});
        } else if (auto it = open.find(nKey); it != open.end() && !it->second.empty()) {
            notes[it->second.front()].nEnd = e.nTime;
            it->second.pop_front();
        }
    });
    for (const auto& [nKey, held] : open) {
        for (size_t i : held)
            notes[i].nEnd = nTime;
    }
    // Records come in stream order, so the starts are already in order.
    return notes;
}
