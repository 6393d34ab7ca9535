// From a score to a song: hands, measures, staff positions with accidentals, link chains.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "import/HandSplit.h"
#include "import/ScoreImport.h"
#include "song/NoteRules.h"
#include "song/SongModel.h"

namespace {

constexpr int32_t HIGHEST_STEP_KEY = 98; // the highest key a staff step gives (D7)
constexpr int32_t UPPER_LAST_STEP = 28;
constexpr int32_t LOWER_LAST_STEP = 58;
constexpr int32_t MAX_NOTE_TICKS = INT16_MAX; // a song file holds lengths and onsets in 16 bits
constexpr int32_t MAX_BEAT_COUNT = INT8_MAX;  // and the time signature in 8 bits
constexpr int32_t MAX_CHAIN_NUMBER = INT8_MAX;

// Note letters C..B as 0..6 of a white key, -1 for a black key.
int LetterOfKey(int32_t pitch) {
    static constexpr int kLetter[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
    return kLetter[pitch % 12];
}

// The entry of g_anStepPitch holding each white key, -1 for others.
const std::array<int, 128>& StepIndexOfKey() {
    static const std::array<int, 128> table = [] {
        std::array<int, 128> t;
        t.fill(-1);
        for (int i = 0; i < STEP_PITCH_COUNT; ++i) {
            t[static_cast<size_t>(g_anStepPitch[i])] = i;
        }
        return t;
    }();
    return table;
}

// The accidental that turns a cell of the accidental table into the wanted alteration, or
// -2 when none does. The cell keeps the result, as it does when the rules derive the pitch.
int32_t AccidentalFor(int32_t cell, int32_t wanted) {
    if (cell == wanted) {
        return 0;
    }
    if (wanted == 0) {
        return 10; // natural: one step towards 0
    }
    if (cell == 0) {
        return wanted; // sharp 1 or flat -1
    }
    return -2;
}

// Places notes of one measure: staff position, accidental and octave flag for each pitch,
// following the accidentals written earlier in the measure.
class MeasureSpeller {
public:
    MeasureSpeller(const MeasureRec& measure) : m_clef(measure.clef) {
        m_table.fill(KeySignatureAlterations(measure.keyKind, measure.keyCount));
        m_bSharps = measure.keyKind >= 0;
    }

    bool Place(const ScoreNote& src, NoteRec& note) {
        struct Spelling {
            int32_t base;
            int32_t alter;
        };
        std::array<Spelling, 4> candidates;
        size_t n = 0;
        const int32_t p = src.pitch;
        if (src.letter >= 0 && src.alter >= -1 && src.alter <= 1) {
            const int32_t base = p - src.alter;
            if (base >= 0 && base < 128 && LetterOfKey(base) == src.letter) {
                candidates[n++] = {base, src.alter};
            }
        }
        candidates[n++] = {p, 0};
        candidates[n++] = m_bSharps ? Spelling{p - 1, 1} : Spelling{p + 1, -1};
        candidates[n++] = m_bSharps ? Spelling{p + 1, -1} : Spelling{p - 1, 1};
        for (size_t i = 0; i < n; ++i) {
            const auto [base, alter] = candidates[i];
            if (base < LOWEST_KEY || base > HIGHEST_KEY || LetterOfKey(base) < 0) {
                continue;
            }
            int32_t& cell =
                m_table[static_cast<size_t>(base / 12 - 1)][static_cast<size_t>(LetterOfKey(base))];
            const int32_t accidental = AccidentalFor(cell, alter);
            if (accidental == -2 || !Position(base, src.hand, note)) {
                continue;
            }
            cell = alter;
            note.accidental = accidental;
            note.pitch = p;
            return true;
        }
        return false;
    }

private:
    // A staff step for the white key: in the hand's own staff region if it can, else the
    // other; with the octave flag only for the keys above the highest step.
    bool Position(int32_t base, int32_t hand, NoteRec& note) const {
        const bool bOctaveUp = base > HIGHEST_STEP_KEY;
        const int32_t stepKey = bOctaveUp ? base - 12 : base;
        const int index = StepIndexOfKey()[static_cast<size_t>(stepKey)];
        if (index < 0) {
            return false;
        }
        const int32_t upper = index - ((m_clef & 2) ? 12 : 0);
        const int32_t lower = index + ((m_clef & 1) ? 24 : 12);
        const bool bUpperOk = upper >= 0 && upper <= UPPER_LAST_STEP;
        const bool bLowerOk = lower > UPPER_LAST_STEP && lower <= LOWER_LAST_STEP;
        int32_t step;
        if (hand == HAND_LEFT) {
            step = bLowerOk ? lower : upper;
        } else {
            step = bUpperOk ? upper : lower;
        }
        if (!(step == upper ? bUpperOk : bLowerOk)) {
            return false;
        }
        note.staffY = step * 10;
        note.octaveUp = bOctaveUp ? 1 : 255;
        return true;
    }

    uint8_t m_clef;
    bool m_bSharps;
    std::array<std::array<int32_t, 7>, 9> m_table;
};

uint8_t ClefPair(const ScoreMeasure& m) {
    return static_cast<uint8_t>((m.upper == StaffClef::Bass ? 2 : 0) |
                                (m.lower == StaffClef::Treble ? 1 : 0));
}

struct Piece {
    ScoreNote note;
    int32_t measure = 0;
    int32_t next = -1; // the piece tied on in a later measure
    NoteRec* pRec = nullptr;
};

// Makes the piece tied on from pieces[cur] part of it: one note, held on.
void MergeTiedPiece(std::vector<Piece>& pieces, size_t cur, std::vector<bool>& merged) {
    const auto next = static_cast<size_t>(pieces[cur].next);
    Piece& a = pieces[cur];
    const Piece& b = pieces[next];
    a.note.length += b.note.length;
    a.note.finger = a.note.finger ? a.note.finger : b.note.finger;
    a.next = b.next;
    merged[next] = true;
}

void FreeNotes(MeasureRec* pMeasure) {
    for (NoteRec* p = pMeasure->firstNote; p;) {
        NoteRec* pNext = p->next;
        delete p;
        p = pNext;
    }
    pMeasure->firstNote = pMeasure->lastNote = nullptr;
}

// Puts the measure's pieces (in order of onset, then pitch) into the measure with their staff
// positions, checks every pitch with the pitch rules and leaves out what they do not give back.
void FillMeasure(const CSong& song, MeasureRec* pMeasure, std::vector<Piece*>& pieces,
                 ImportNotices& notices) {
    for (;;) {
        FreeNotes(pMeasure);
        MeasureSpeller speller(*pMeasure);
        std::vector<Piece*> placed;
        for (Piece* piece : pieces) {
            auto note = std::make_unique<NoteRec>();
            note->onset = static_cast<int32_t>(piece->note.onset); // relative to the measure
            note->length = piece->note.length;
            note->hand = static_cast<uint8_t>(piece->note.hand == HAND_LEFT ? 1 : 0);
            note->finger = piece->note.finger;
            note->staccato = piece->note.staccato ? 1 : 255;
            if (!speller.Place(piece->note, *note)) {
                piece->pRec = nullptr;
                continue;
            }
            piece->pRec = note.get();
            AppendNote(pMeasure, note.release());
            placed.push_back(piece);
        }
        if (placed.size() != pieces.size()) {
            // The measure's clef pair cannot reach a note: the treble and bass clefs reach
            // every key of the piano.
            if (pMeasure->clef != 0) {
                pMeasure->clef = 0;
                notices.Add(ImportNotice::ClefsApproximated);
                continue;
            }
            notices.Add(ImportNotice::PitchUnreachable,
                        static_cast<int32_t>(pieces.size() - placed.size()));
            pieces = placed;
        }
        // Every pitch as the rules derive it, with the notes of one onset in either order the
        // editor puts them in: by pitch, and by staff position when a note is added.
        SortNotesByPosition(pMeasure);
        DerivePitches(song, pMeasure);
        std::vector<bool> bad(pieces.size(), false);
        for (size_t i = 0; i < pieces.size(); ++i) {
            bad[i] = pieces[i]->pRec->pitch != pieces[i]->note.pitch;
        }
        SortNotesByPitch(pMeasure);
        DerivePitches(song, pMeasure);
        std::vector<Piece*> kept;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (!bad[i] && pieces[i]->pRec->pitch == pieces[i]->note.pitch) {
                kept.push_back(pieces[i]);
            } else {
                pieces[i]->pRec = nullptr;
            }
        }
        if (kept.size() == pieces.size()) {
            return;
        }
        notices.Add(ImportNotice::PitchUnreachable,
                    static_cast<int32_t>(pieces.size() - kept.size()));
        pieces = kept;
    }
}

} // namespace

ImportError BuildSongFromScore(ImportScore& score, CSong& song, ImportSummary& summary) {
    summary.notices = score.notices;
    ImportNotices& notices = summary.notices;

    // Keys outside the piano are left out; notes on the same key at the same time are one.
    std::vector<ScoreNote> notes;
    notes.reserve(score.notes.size());
    for (const ScoreNote& n : score.notes) {
        if (n.pitch < LOWEST_KEY || n.pitch > HIGHEST_KEY) {
            notices.Add(ImportNotice::PitchUnreachable);
        } else {
            notes.push_back(n);
        }
    }
    std::stable_sort(notes.begin(), notes.end(), [](const ScoreNote& a, const ScoreNote& b) {
        return a.onset != b.onset ? a.onset < b.onset : a.pitch < b.pitch;
    });
    size_t uKept = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (uKept > 0 && notes[uKept - 1].onset == notes[i].onset &&
            notes[uKept - 1].pitch == notes[i].pitch) {
            ScoreNote& kept = notes[uKept - 1];
            kept.length = std::max(kept.length, notes[i].length);
            kept.tieStart = kept.tieStart || notes[i].tieStart;
            kept.tieStop = kept.tieStop || notes[i].tieStop;
            kept.finger = kept.finger ? kept.finger : notes[i].finger;
            notices.Add(ImportNotice::DuplicateNotesMerged);
            continue;
        }
        notes[uKept++] = notes[i];
    }
    notes.resize(uKept);
    if (notes.empty()) {
        return {IMPORT_NO_NOTES, {}};
    }
    // Hands for the notes that have none; after the merge, a chord holds each key once.
    summary.nHandsSplit = SplitHands(notes);

    // Measures, each starting where the one before ends, as many as the notes need.
    std::vector<ScoreMeasure> measures = score.measures;
    if (measures.empty()) {
        measures.emplace_back();
    }
    std::vector<int64_t> starts;
    int64_t start = 0;
    for (size_t i = 0;; ++i) {
        if (i == measures.size()) {
            if (start > notes.back().onset) {
                break;
            }
            measures.push_back(measures.back());
        }
        ScoreMeasure& m = measures[i];
        m.beatUnit = std::clamp(m.beatUnit, 1, 32);
        m.beatCount =
            std::clamp(m.beatCount, 1,
                       std::min(MAX_BEAT_COUNT, MAX_NOTE_TICKS / (TICKS_PER_WHOLE / m.beatUnit)));
        starts.push_back(start);
        start += TICKS_PER_WHOLE / m.beatUnit * m.beatCount;
        if (static_cast<int32_t>(starts.size()) > MAX_IMPORT_MEASURES) {
            return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_MEASURES)};
        }
    }

    // The pieces: each note in its measure, ties followed to the note they continue into.
    std::vector<Piece> pieces(notes.size());
    std::map<std::pair<int64_t, int32_t>, int32_t> byTime; // (onset, pitch) -> piece
    for (size_t i = 0; i < notes.size(); ++i) {
        pieces[i].note = notes[i];
        pieces[i].measure = static_cast<int32_t>(
            std::upper_bound(starts.begin(), starts.end(), notes[i].onset) - starts.begin() - 1);
        if (notes[i].tieStop) {
            byTime[{notes[i].onset, notes[i].pitch}] = static_cast<int32_t>(i);
        }
    }
    std::vector<bool> continued(notes.size(), false);
    for (size_t i = 0; i < notes.size(); ++i) {
        if (!notes[i].tieStart) {
            continue;
        }
        auto it = byTime.find({notes[i].onset + notes[i].length, notes[i].pitch});
        if (it != byTime.end() && !continued[static_cast<size_t>(it->second)]) {
            pieces[i].next = it->second;
            continued[static_cast<size_t>(it->second)] = true;
        }
    }
    // Tied notes within one measure and one hand are one note.
    std::vector<bool> merged(notes.size(), false);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (continued[i]) {
            continue; // walked from its chain's first note
        }
        for (size_t cur = i; pieces[cur].next >= 0;) {
            const auto next = static_cast<size_t>(pieces[cur].next);
            Piece& a = pieces[cur];
            const Piece& b = pieces[next];
            if (b.measure != a.measure || b.note.hand != a.note.hand) {
                cur = next;
                continue;
            }
            MergeTiedPiece(pieces, cur, merged);
        }
    }
    // A tie over one bar line is one key held into the next measure: one note that runs on
    // past the bar line. A tie that goes on past the end of the next measure stays a chain.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (continued[i] || pieces[i].next < 0) {
            continue;
        }
        const Piece& a = pieces[i];
        const Piece& b = pieces[static_cast<size_t>(a.next)];
        if (b.measure == a.measure + 1 && b.note.hand == a.note.hand && b.next < 0) {
            MergeTiedPiece(pieces, i, merged);
        } else {
            notices.Add(ImportNotice::TiesChained);
        }
    }

    // The measures and their notes.
    std::vector<std::vector<Piece*>> byMeasure(starts.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (merged[i]) {
            continue;
        }
        Piece& piece = pieces[i];
        piece.note.onset -= starts[static_cast<size_t>(piece.measure)];
        if (piece.note.length > MAX_NOTE_TICKS) {
            piece.note.length = MAX_NOTE_TICKS;
            notices.Add(ImportNotice::LengthsShortened);
        }
        auto& list = byMeasure[static_cast<size_t>(piece.measure)];
        if (static_cast<int32_t>(list.size()) >= MAX_IMPORT_MEASURE_NOTES) {
            return {IMPORT_TOO_LARGE,
                    std::to_string(MAX_IMPORT_MEASURE_NOTES) + " notes in a measure"};
        }
        list.push_back(&piece);
    }
    FreeSong(song);
    song.m_bLegacyFile = 0;
    MeasureRec* pPrev = nullptr;
    std::vector<MeasureRec*> recs;
    for (size_t i = 0; i < starts.size(); ++i) {
        auto* pMeasure = new MeasureRec;
        pMeasure->number = static_cast<int32_t>(i + 1);
        pMeasure->beatUnit = measures[i].beatUnit;
        pMeasure->beatCount = measures[i].beatCount;
        pMeasure->keyKind = measures[i].keyFifths > 0 ? 1 : (measures[i].keyFifths < 0 ? -1 : 0);
        pMeasure->keyCount = std::abs(measures[i].keyFifths);
        pMeasure->clef = ClefPair(measures[i]);
        pMeasure->prev = pPrev;
        if (pPrev) {
            pPrev->next = pMeasure;
        } else {
            song.m_pFirstMeasure = pMeasure;
        }
        pPrev = pMeasure;
        recs.push_back(pMeasure);
        FillMeasure(song, pMeasure, byMeasure[i], notices);
    }

    // Ties over a bar line: the note before gets a chain number of its measure, the note after
    // its negative. A note that itself continues a chain keeps its number, and the chain goes
    // on with a fresh number of its measure.
    std::vector<int32_t> lastChain(recs.size(), 0);
    for (size_t m = 0; m < recs.size(); ++m) {
        for (Piece* piece : byMeasure[m]) {
            if (piece->next < 0 || !piece->pRec) {
                continue;
            }
            NoteRec* pA = piece->pRec;
            NoteRec* pB = pieces[static_cast<size_t>(piece->next)].pRec;
            if (!pB) {
                continue;
            }
            const bool bAdjacent = pB->measure == pA->measure->next && pB->onset == 0 &&
                                   pA->onset + pA->length == MeasureLength(pA->measure);
            if (!bAdjacent || lastChain[m] >= MAX_CHAIN_NUMBER) {
                notices.Add(ImportNotice::TiesNotLinked);
                continue;
            }
            int32_t c = pA->linkNo > 0 ? pA->linkNo : ++lastChain[m];
            if (pA->linkNo == 0) {
                pA->linkNo = static_cast<int8_t>(c);
            }
            pB->linkNo = static_cast<int8_t>(-c);
        }
    }

    summary.nMeasures = static_cast<int32_t>(recs.size());
    for (MeasureRec* pMeasure : recs) {
        for (const NoteRec* p = pMeasure->firstNote; p; p = p->next) {
            ++(p->hand == 1 ? summary.nLeftNotes : summary.nRightNotes);
            summary.bHasFingering = summary.bHasFingering || p->finger != 0;
        }
    }
    if (summary.nRightNotes + summary.nLeftNotes == 0) {
        FreeSong(song);
        return {IMPORT_NO_NOTES, {}};
    }
    song.m_nTempo = score.nTempo;
    song.m_nProgram = score.nProgram;
    summary.nProgram = score.nProgram;
    song.m_nOctaveShift = 0;
    return {};
}
