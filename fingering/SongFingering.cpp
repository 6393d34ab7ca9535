#include "fingering/SongFingering.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "fingering/Fingering.h"

namespace {

// One struck key of one hand: its first note and the tied notes that continue it.
struct StruckNote {
    std::vector<NoteRec*> notes;
    int64_t onset = 0; // ticks from the start of the song
    int64_t end = 0;
};

} // namespace

int SuggestSongFingering(CSong& song, bool replaceAll) {
    std::vector<StruckNote> struck[2];
    // Chains by (measure index, chain number), each with its struck notes by hand and pitch.
    std::map<std::pair<int64_t, int>, std::vector<int>> chainNotes[2];
    int64_t measureStart = 0;
    int64_t measureIndex = 0;
    for (MeasureRec* m = song.m_pFirstMeasure; m; m = m->next, ++measureIndex) {
        for (NoteRec* p = m->firstNote; p; p = p->next) {
            const int hand = p->hand == 1 ? 1 : 0;
            const int64_t onset = measureStart + p->onset;
            const int64_t end = onset + std::max<int32_t>(0, p->length);
            // The chain this note belongs to: its own in this measure, or one of the measure
            // before that it continues.
            const bool chained = p->linkNo != 0 && !(p->linkNo < 0 && measureIndex == 0);
            const std::pair<int64_t, int> chain =
                p->linkNo > 0 ? std::make_pair(measureIndex, int{p->linkNo})
                              : std::make_pair(measureIndex - 1, -int{p->linkNo});
            if (chained) {
                // A tie: the chain's note on the same key that ends where this one starts.
                bool tied = false;
                for (int i : chainNotes[hand][chain]) {
                    StruckNote& s = struck[hand][static_cast<size_t>(i)];
                    if (s.notes.front()->pitch == p->pitch && s.end == onset) {
                        s.notes.push_back(p);
                        s.end = end;
                        tied = true;
                        break;
                    }
                }
                if (tied)
                    continue;
            }
            struck[hand].push_back({{p}, onset, end});
            const int index = static_cast<int>(struck[hand].size()) - 1;
            if (chained)
                chainNotes[hand][chain].push_back(index);
        }
        measureStart += MeasureLength(m);
    }

    // Model ticks to milliseconds at the song's tempo (72 ticks to the quarter note).
    const double msPerTick = 60000.0 / std::max(1, song.m_nTempo) / (TICKS_PER_WHOLE / 4.0);
    int fingered = 0;
    for (int hand = 0; hand < 2; ++hand) {
        std::vector<FingerNote> notes;
        notes.reserve(struck[hand].size());
        for (const StruckNote& s : struck[hand]) {
            FingerNote n;
            n.pitch = s.notes.front()->pitch;
            n.onset = static_cast<double>(s.onset) * msPerTick;
            n.length = static_cast<double>(s.end - s.onset) * msPerTick;
            // The key signature in force; a measure without one leaves the key to be inferred
            // from the notes (many songs are entered without their signature).
            if (const MeasureRec* m = s.notes.front()->measure;
                m && (m->keyKind == 1 || m->keyKind == -1)) {
                const int count = m->keyCount >= 1 && m->keyCount <= 7 ? m->keyCount : 7;
                n.keyFifths = static_cast<int8_t>(m->keyKind * count);
            }
            if (!replaceAll)
                for (const NoteRec* p : s.notes)
                    if (p->finger >= 1 && p->finger <= 5) {
                        n.finger = p->finger;
                        break;
                    }
            notes.push_back(n);
        }
        SuggestFingering(notes, hand);
        for (size_t i = 0; i < notes.size(); ++i)
            for (NoteRec* p : struck[hand][i].notes)
                if (replaceAll || p->finger < 1 || p->finger > 5) {
                    p->finger = notes[i].finger;
                    ++fingered;
                }
    }
    return fingered;
}

int CountNotesWithoutFinger(const CSong& song) {
    int count = 0;
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next)
        for (const NoteRec* p = m->firstNote; p; p = p->next)
            if (p->finger < 1 || p->finger > 5)
                ++count;
    return count;
}
