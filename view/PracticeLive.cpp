// The practice run as the view shows it: the learner's notes judged as they come (a flash of
// the key, right or wrong, and an early / late tick in play-along), the keys the song waits for,
// and the judging of the whole run with its results panel when it stops.
//
// The run's clock starts at 0 when the run starts and stands still while the song waits; the
// practised notes are on the song's clock from its start. Each measure the run plays tells
// where the run's clock stood as it began, so the song's notes are placed on the run's clock
// measure by measure: a run started mid-song, a range played round after round, and the time
// the song waited all come out right.
#include "document/MelvoraDoc.h"
#include "view/MelvoraView.h"
#include "view/PracticeResults.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>
#include <map>

namespace {

// How far around a note the live judgement looks: two windows, so that every practised note
// whose window the note could fall in, and its neighbours that cut the windows, are there.
constexpr int64_t kLiveSpanUs = 2 * kJudgeWindowUs;
// In wait mode, how close to where a run stopped an unplayed note counts as the onset the song
// still waited for.
constexpr int64_t kWaitStopSlackUs = 100'000;

} // namespace

void CMelvoraView::BeginPracticeView() {
    // A run that stopped without the view's Stop (a jump, a change that restarted the song) is
    // forgotten: its record is gone with it.
    m_run = {};
    if (!m_aAwaited.empty()) {
        MarkAwaitedKeys({});
    }
    const CSequencer* pPlayer = m_pDoc->m_pPlayer;
    if (!pPlayer) {
        return;
    }
    const PracticeMode mode = pPlayer->m_practice.RunMode();
    uint32_t uHands = 0;
    for (int h = 0; h < 2; ++h) {
        if (pPlayer->IsHandPractised(h)) {
            uHands |= 1u << h;
        }
    }
    if (mode == PracticeMode::Plain || uHands == 0) {
        return;
    }
    m_run.bOpen = true;
    m_run.mode = mode == PracticeMode::Wait ? JudgeMode::Wait : JudgeMode::PlayAlong;
    m_run.song = CollectPracticeNotes(m_pDoc->m_song, uHands, pPlayer->m_nTempo.load(),
                                      pPlayer->m_nSpeed.load(), m_pDoc->m_song.m_nOctaveShift);
}

PracticeSong CMelvoraView::RunOnItsClock(bool bLive) const {
    PracticeSong placed;
    std::map<int32_t, int64_t> songStart; // measure -> its start on the song's clock
    for (const PracticeMeasure& m : m_run.song.measures) {
        songStart.emplace(m.measure, m.startUs);
    }
    const std::vector<std::pair<int32_t, int64_t>>& starts = m_run.aMeasureStarts;
    const int64_t nEndRunUs =
        bLive ? std::numeric_limits<int64_t>::max()
              : (m_pDoc->m_pPlayer ? m_pDoc->m_pPlayer->m_practice.RunMs() * 1000 : 0);
    for (size_t i = bLive && !starts.empty() ? starts.size() - 1 : 0; i < starts.size(); ++i) {
        const auto found = songStart.find(starts[i].first);
        if (found == songStart.end()) {
            continue; // a measure without a note: nothing to place
        }
        const int64_t nRunUs = starts[i].second * 1000;
        const int64_t nSongUs = found->second;
        // The measure and what follows it were played until the next measure began (a range
        // round starts over) or the run stopped; live, the song is taken to go on from here.
        const int64_t nUntilRunUs = i + 1 < starts.size() ? starts[i + 1].second * 1000 : nEndRunUs;
        // On the song's clock: where the time played ends, and never past the measure played
        // next when the song went on to it (the run's clock may gain a little on the song's).
        int64_t nUntilSongUs = nUntilRunUs == std::numeric_limits<int64_t>::max()
                                   ? nUntilRunUs
                                   : nSongUs + (nUntilRunUs - nRunUs);
        if (i + 1 < starts.size()) {
            const auto next = songStart.find(starts[i + 1].first);
            if (next != songStart.end() && next->second > nSongUs) {
                nUntilSongUs = std::min(nUntilSongUs, next->second);
            }
        }
        const bool bFirst =
            std::none_of(placed.measures.begin(), placed.measures.end(),
                         [&](const PracticeMeasure& m) { return m.measure == starts[i].first; });
        if (bFirst) {
            placed.measures.push_back({nRunUs, starts[i].first});
        }
        for (const PracticeNote& note : m_run.song.notes) {
            if (!bLive && note.timeUs < nSongUs) {
                continue;
            }
            if (note.timeUs >= nUntilSongUs) {
                break;
            }
            PracticeNote moved = note;
            moved.timeUs = nRunUs + (note.timeUs - nSongUs);
            placed.notes.push_back(moved);
        }
    }
    return placed;
}

void CMelvoraView::ShowLiveJudgement(const RunNote& note) {
    m_lastJudgement = note;
    if (!m_run.bOpen) {
        return;
    }
    SyncAwaitedKeys();
    if (m_run.mode == JudgeMode::Wait && note.m_verdict == RunNote::Verdict::Wrong) {
        FlashKey(note.m_byKey, -1);
        return;
    }
    // The practised notes and the learner's notes around this one, judged by the run's rules.
    const int64_t nAtUs = note.m_nRunMs * 1000;
    PracticeSong near;
    for (const PracticeNote& n : RunOnItsClock(true).notes) {
        if (std::abs(n.timeUs - nAtUs) <= kLiveSpanUs) {
            near.notes.push_back(n);
        }
    }
    std::vector<PlayedNote> played;
    int32_t nThis = -1;
    for (const RunNote& r : m_pDoc->m_pPlayer->m_practice.Record()) {
        const int64_t nUs = r.m_nRunMs * 1000;
        if (std::abs(nUs - nAtUs) > kLiveSpanUs) {
            continue;
        }
        if (r.m_byKey == note.m_byKey && r.m_nRunMs == note.m_nRunMs) {
            nThis = static_cast<int32_t>(played.size());
        }
        played.push_back({nUs, r.m_byKey});
    }
    if (nThis < 0) {
        played.push_back({nAtUs, note.m_byKey}); // not in the record (the run has stopped)
        nThis = static_cast<int32_t>(played.size()) - 1;
    }
    const JudgeResult result = JudgePerformance(near, played, m_run.mode);
    for (size_t i = 0; i < result.notes.size(); ++i) {
        const NoteJudgement& j = result.notes[i];
        if (j.played != nThis) {
            continue;
        }
        FlashKey(note.m_byKey, near.notes[i].hand);
        if (m_run.mode == JudgeMode::PlayAlong && j.verdict != Verdict::Correct) {
            MarkTiming(note.m_byKey, static_cast<int>(j.offsetUs / 1000));
        }
        return;
    }
    FlashKey(note.m_byKey, -1);
}

void CMelvoraView::SyncAwaitedKeys() {
    std::vector<uint8_t> aKeys;
    if (m_run.bOpen && m_run.mode == JudgeMode::Wait && m_pDoc->m_pPlayer) {
        aKeys = m_pDoc->m_pPlayer->m_practice.AwaitedKeys();
    }
    if (aKeys.empty() && m_aAwaited.empty()) {
        return;
    }
    // Each key's hand and finger: the practised note of that key nearest the place the song
    // holds at.
    const int64_t nNowUs = m_pDoc->m_pPlayer ? m_pDoc->m_pPlayer->m_practice.RunMs() * 1000 : 0;
    const PracticeSong placed = RunOnItsClock(true);
    std::vector<AwaitedKey> keys;
    for (uint8_t byKey : aKeys) {
        AwaitedKey key{byKey, 0, 0};
        int64_t nBest = std::numeric_limits<int64_t>::max();
        for (const PracticeNote& n : placed.notes) {
            if (n.pitch == byKey && std::abs(n.timeUs - nNowUs) < nBest) {
                nBest = std::abs(n.timeUs - nNowUs);
                key.nHand = n.hand;
                key.nFinger = n.finger;
            }
        }
        keys.push_back(key);
    }
    const auto same = [](const AwaitedKey& a, const AwaitedKey& b) {
        return a.nPitch == b.nPitch && a.nHand == b.nHand && a.nFinger == b.nFinger;
    };
    if (!std::equal(keys.begin(), keys.end(), m_aAwaited.begin(), m_aAwaited.end(), same)) {
        MarkAwaitedKeys(keys);
    }
}

void CMelvoraView::FinishPracticeView() {
    if (!m_run.bOpen) {
        return;
    }
    // The measures the run began before it stopped are all counted.
    QCoreApplication::sendPostedEvents(this, kSeqMeasureEvent);
    QCoreApplication::sendPostedEvents(this, kRunNoteEvent);
    m_run.bOpen = false;
    if (!m_aAwaited.empty()) {
        MarkAwaitedKeys({});
    }
    const CSequencer* pPlayer = m_pDoc->m_pPlayer;
    if (!pPlayer) {
        return;
    }
    PracticeSong placed = RunOnItsClock(false);
    std::vector<PlayedNote> played;
    for (const RunNote& r : pPlayer->m_practice.Record()) {
        played.push_back({r.m_nRunMs * 1000, r.m_byKey});
    }
    if (placed.notes.empty() && played.empty()) {
        return; // stopped before anything was to be played
    }
    JudgeResult result = JudgePerformance(placed, played, m_run.mode);
    if (m_run.mode == JudgeMode::Wait) {
        // The onset the song waited for when it stopped was not reached, so its notes are not
        // missed (the run's clock may have gained a few ms on the song's there).
        const int64_t nEndUs = pPlayer->m_practice.RunMs() * 1000;
        PracticeSong reached;
        reached.measures = placed.measures;
        for (size_t i = 0; i < placed.notes.size(); ++i) {
            if (result.notes[i].verdict != Verdict::Missed ||
                placed.notes[i].timeUs < nEndUs - kWaitStopSlackUs) {
                reached.notes.push_back(placed.notes[i]);
            }
        }
        if (reached.notes.size() != placed.notes.size()) {
            result = JudgePerformance(reached, played, m_run.mode);
        }
    }
    ShowPracticeResults(this, result);
}
