#include "playback/SongCompiler.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "playback/Sequencer.h"
#include "song/NoteRules.h"
#include "song/SongModel.h"

namespace {

// Largest delta a standard MIDI stream carries (four bytes of variable length).
constexpr int64_t MAX_DELTA = 0x0FFFFFFF;

constexpr uint8_t VELOCITY_NORMAL = 0x7F;
constexpr uint8_t VELOCITY_SOFT = 0x50;
constexpr uint8_t MARKER_MEASURE = 0xDE;
constexpr uint8_t CUE_HALF_SPEED_ON = 0xA1;
constexpr uint8_t CUE_HALF_SPEED_OFF = 0xA0;
// Delta times of the final measure marker and of the end of track.
constexpr uint32_t FINAL_MARKER_DELTA = 1;
constexpr uint32_t END_OF_TRACK_DELTA = 0x7F;

// What the stream needs of a measure, gathered into one array by the walk that makes the
// events: a long song's measure records lie apart in memory, and every further walk of the list
// would miss the cache at each measure.
struct MeasureFacts {
    int64_t start = 0; // model ticks before the measure
    int32_t length = 0;
    int32_t number = 0;
    int32_t beatUnit = 0;
    int32_t beatCount = 0;
    uint32_t firstEvent = 0; // the first of the events its notes made
    bool bHasNotes = false;
};

MeasureFacts FactsOf(const MeasureRec* m, int64_t start) {
    MeasureFacts f;
    f.start = start;
    f.length = MeasureLength(m);
    f.number = m->number;
    f.beatUnit = m->beatUnit;
    f.beatCount = m->beatCount;
    f.bHasNotes = m->firstNote != nullptr;
    return f;
}

// Measure starts of the song: the start of the first measure whose number is n or more, found
// by binary search over the running maximum of the numbers.
class MeasureStarts {
public:
    explicit MeasureStarts(const std::vector<MeasureFacts>& measures) : m_measures(measures) {
        m_maxNumber.reserve(measures.size());
        int32_t top = INT32_MIN;
        for (const MeasureFacts& f : measures) {
            top = std::max(top, f.number);
            m_maxNumber.push_back(top);
        }
    }

    int64_t Start(int32_t n) const {
        auto it = std::lower_bound(m_maxNumber.begin(), m_maxNumber.end(), n);
        if (it == m_maxNumber.end())
            return m_measures.empty() ? 0 : m_measures.back().start + m_measures.back().length;
        return m_measures[static_cast<size_t>(it - m_maxNumber.begin())].start;
    }

private:
    const std::vector<MeasureFacts>& m_measures;
    std::vector<int32_t> m_maxNumber;
};

// Model ticks to stream ticks, truncating; negative differences become 0.
uint32_t StreamDelta(int64_t modelTicks) {
    if (modelTicks <= 0)
        return 0;
    int64_t d = modelTicks * STREAM_TICKS_PER_QUARTER / TICKS_PER_QUARTER;
    return static_cast<uint32_t>(std::min(d, MAX_DELTA));
}

// A note number as a MIDI data byte.
uint8_t DataByte(int32_t value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 127));
}

// Writes a MIDI variable-length quantity (1-5 bytes) at p. Returns the byte count.
int EncodeVarLen(uint32_t value, uint8_t* p) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    for (int i = n - 1; i > 0; --i)
        *p++ = static_cast<uint8_t>(groups[i] | 0x80);
    *p = groups[0];
    return n;
}

// The table of a stream's measure markers, the sequencer's (CSequencerTrack's measure table),
// recorded as the markers are written instead of by reading the stream again.
struct MarkerTable {
    std::vector<uint32_t> offsets;
    std::vector<int64_t> times;
    std::vector<int32_t> measures;
};

// Appends the stream's bytes to a vector a chunk at a time: each event is written through a
// pointer into a small buffer that stays in the cache, and the vector grows by one copy per
// chunk instead of a call (with its size check) per field.
class StreamWriter {
public:
    // The most one event of the stream takes: a measure marker, the delta, the key display
    // record, the note message and a half-speed cue.
    static constexpr size_t MAX_EVENT_BYTES = 64;

    // With pTable, the markers are entered in it as they are written.
    StreamWriter(std::vector<uint8_t>& out, MarkerTable* pTable) : m_out(out), m_pTable(pTable) {}
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // Room for one more event.
    void StartEvent() {
        if (m_n > CHUNK - MAX_EVENT_BYTES)
            Flush();
    }
    void Byte(uint8_t b) { m_chunk[m_n++] = b; }
    void Bytes(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            m_chunk[m_n++] = b;
    }
    void VarLen(uint32_t value) { m_n += static_cast<size_t>(EncodeVarLen(value, m_chunk + m_n)); }
    // The delta time before an event.
    void Delta(uint32_t delta) {
        VarLen(delta);
        m_nTime += delta;
    }
    void Marker(uint32_t delta, int32_t value) {
        const int64_t nTimeBefore = m_nTime;
        Delta(delta);
        Bytes({0xFF, 0x06});
        const size_t lenPos = m_n++;
        Byte(MARKER_MEASURE);
        const int n = EncodeVarLen(static_cast<uint32_t>(value), m_chunk + m_n);
        m_n += static_cast<size_t>(n);
        m_chunk[lenPos] = static_cast<uint8_t>(1 + n);
        if (m_pTable) {
            // As a reading of the stream enters it: the offset counted back from the marker's
            // end as if its delta were one byte, its time before the delta, the number (a
            // negative one, read back past INT32_MAX, as 0).
            const size_t uEnd = m_out.size() + m_n;
            m_pTable->offsets.push_back(static_cast<uint32_t>(uEnd - (1 + n) - 4));
            m_pTable->times.push_back(nTimeBefore);
            m_pTable->measures.push_back(std::max(value, 0));
        }
    }
    // Moves what the chunk holds to the vector.
    void Flush() {
        m_out.insert(m_out.end(), m_chunk, m_chunk + m_n);
        m_n = 0;
    }

private:
    static constexpr size_t CHUNK = 4096;
    std::vector<uint8_t>& m_out;
    MarkerTable* m_pTable;
    int64_t m_nTime = 0; // stream ticks of the deltas written
    uint8_t m_chunk[CHUNK];
    size_t m_n = 0;
};

// Whether a glissando note continues its chain: it comes from the previous measure or
// an earlier note of its measure belongs to the same chain.
class GlideChains {
public:
    void NewMeasure() { m_seen.clear(); }
    bool Continues(const NoteRec* n) {
        if (n->glideGroup == -1)
            return false;
        if (std::find(m_seen.begin(), m_seen.end(), n->glideGroup) != m_seen.end())
            return true;
        m_seen.push_back(n->glideGroup);
        return n->glideNo < 0;
    }

private:
    std::vector<int32_t> m_seen; // chains of this measure met so far (few per measure)
};

// The next note of n's glissando chain: later in its measure, else in the next measure.
const NoteRec* GlidePartner(const NoteRec* n) {
    for (const NoteRec* p = n->next; p; p = p->next)
        if (p->glideGroup == n->glideGroup)
            return p;
    if (const MeasureRec* next = n->measure->next)
        for (const NoteRec* p = next->firstNote; p; p = p->next)
            if (p->glideGroup == n->glideGroup)
                return p;
    return nullptr;
}

PlayEvent MakeEvent(const NoteRec* n, int64_t time, int32_t kind) {
    PlayEvent e;
    e.time = time;
    e.pitch = n->pitch;
    e.hand = n->hand;
    e.finger = n->finger;
    e.kind = static_cast<uint8_t>(kind);
    e.halfSpeed = n->halfSpeed == 1 ? 1 : -1;
    return e;
}

// The glissando run a note of a chain plays after its own key: the semitones between it and
// the next note of its chain (count), each held step ticks, upwards (1) or downwards (-1).
struct GlideRun {
    int64_t count = 0;
    int64_t step = 0;
    int32_t direction = 1;
};

GlideRun GlideRunOf(const NoteRec* n) {
    GlideRun run;
    const NoteRec* partner = n->glideGroup == -1 ? nullptr : GlidePartner(n);
    if (!partner)
        return run;
    const int64_t length = n->length;
    const int64_t c = std::abs(int64_t{partner->pitch} - n->pitch);
    // A run spans at most the MIDI note range; larger gaps only come from damaged pitches.
    if (c > 127)
        return run;
    if (2 * (c - 1) <= length / 2)
        run.step = 2;
    else if (c - 1 <= length / 2 || c - 1 < length)
        run.step = 1;
    if (run.step != 0) {
        run.count = c - 1;
        run.direction = partner->pitch > n->pitch ? 1 : -1;
    }
    return run;
}

// How many events AddNoteEvents makes for the song's notes: two per note and two per
// semitone of each glissando run.
size_t CountPlayEvents(const CSong& song) {
    size_t count = 0;
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next)
        for (const NoteRec* n = m->firstNote; n; n = n->next)
            if (n->glideGroup == -1)
                count += 2;
            else // a chain's notes of one pitch have a count of -1: no run
                count += 2 + 2 * static_cast<size_t>(std::max<int64_t>(GlideRunOf(n).count, 0));
    return count;
}

void AddNoteEvents(std::vector<PlayEvent>& events, const NoteRec* n, int64_t base, bool bSoft) {
    const int64_t start = base + n->onset;
    const int64_t length = n->length;
    PlayEvent down = MakeEvent(n, start, bSoft ? PLAY_KEY_DOWN_SOFT : PLAY_KEY_DOWN);
    if (n == n->measure->firstNote)
        down.measureNo = n->measure->number;

    int64_t end = start + length;
    const GlideRun run = GlideRunOf(n);
    const int64_t runCount = run.count;
    const int64_t step = run.step;
    const int32_t direction = run.direction;
    // A staccato note of no length (only a damaged file holds one) still ends no
    // earlier than it starts, so that its key up never comes before its key down.
    if (n->glideGroup == -1 && n->staccato == 1)
        end = std::max(start, end - std::max<int64_t>(length / 3, 1));
    else if (runCount != 0)
        end = start + length - runCount * step;
    events.push_back(down);
    events.push_back(MakeEvent(n, end, PLAY_KEY_UP));
    for (int64_t i = 0; i < runCount; ++i) {
        PlayEvent run = MakeEvent(n, end + i * step, PLAY_KEY_DOWN_SOFT);
        run.pitch = n->pitch + direction * static_cast<int32_t>(i + 1);
        events.push_back(run);
        run.kind = PLAY_KEY_UP;
        run.time += step;
        events.push_back(run);
    }
}

// Kinds of the metronome's events beside the key events (never in BuildPlayEvents' list).
constexpr uint8_t PLAY_CLICK_ACCENT = 10;
constexpr uint8_t PLAY_CLICK = 11;
constexpr uint8_t PLAY_CLICK_ACCENT_UP = 12;
constexpr uint8_t PLAY_CLICK_UP = 13;
// A measure with more beats than this is damaged: it gets no clicks past them.
constexpr int32_t MAX_CLICKS_PER_MEASURE = 64;

// The metronome's clicks: one on every beat (a beat is one unit of the time signature, so
// 6/8 has six eighth-note beats), the first of each measure accented, each lasting half a beat.
// A measure's first click carries the number of a measure with notes, so that its marker leads
// it and a range or a seek starts with the click. Made one at a time as the stream is written
// (a long song's clicks would otherwise take megabytes): for each measure, for each beat, its
// click and then the click's end.
class ClickEvents {
public:
    // No clicks when off.
    ClickEvents(const std::vector<MeasureFacts>& measures, bool bOn)
        : m_measures(measures), m_uMeasure(bOn ? 0 : measures.size()) {
        if (!bOn)
            return;
        for (const MeasureFacts& f : measures) {
            // The measures whose first note carries their marker.
            if (f.bHasNotes && f.number != 0)
                m_marked.push_back(f.number);
            m_uCount += 2 * static_cast<size_t>(std::max(Beats(f), 0));
        }
        if (!std::is_sorted(m_marked.begin(), m_marked.end()))
            std::sort(m_marked.begin(), m_marked.end());
        Settle();
    }

    size_t Count() const { return m_uCount; }
    bool AtEnd() const { return m_uMeasure >= m_measures.size(); }
    const PlayEvent& Current() const { return m_event; }
    void Advance() {
        if (m_bUp) {
            m_bUp = false;
            ++m_nBeat;
        } else {
            m_bUp = true;
        }
        Settle();
    }

private:
    static int32_t BeatLength(const MeasureFacts& m) {
        return m.beatUnit > 0 ? TICKS_PER_WHOLE / m.beatUnit : 0;
    }
    // The measure's clicks (none without a beat length).
    static int32_t Beats(const MeasureFacts& m) {
        return BeatLength(m) > 0 ? std::min(m.beatCount, MAX_CLICKS_PER_MEASURE) : 0;
    }

    // Moves past measures whose clicks are done and makes the current event.
    void Settle() {
        while (!AtEnd() && m_nBeat >= Beats(m_measures[m_uMeasure])) {
            ++m_uMeasure;
            m_nBeat = 0;
        }
        if (AtEnd())
            return;
        const MeasureFacts& m = m_measures[m_uMeasure];
        const int32_t beat = BeatLength(m);
        const bool bFirst = m_nBeat == 0;
        m_event = PlayEvent{};
        m_event.time = m.start + int64_t{m_nBeat} * beat;
        if (m_bUp) {
            m_event.time += std::max(1, beat / 2);
            m_event.kind = bFirst ? PLAY_CLICK_ACCENT_UP : PLAY_CLICK_UP;
        } else {
            m_event.kind = bFirst ? PLAY_CLICK_ACCENT : PLAY_CLICK;
            if (bFirst && std::binary_search(m_marked.begin(), m_marked.end(), m.number))
                m_event.measureNo = m.number;
        }
    }

    const std::vector<MeasureFacts>& m_measures;
    std::vector<int32_t> m_marked; // numbers of the measures whose notes carry their marker
    size_t m_uCount = 0;
    size_t m_uMeasure; // the measure whose clicks are being made
    int32_t m_nBeat = 0;
    bool m_bUp = false;
    PlayEvent m_event;
};

// The song's key events in the order its notes make them, measure by measure, and the facts of
// its measures (in one walk of the song).
void MakeEvents(const CSong& song, std::vector<PlayEvent>& events,
                std::vector<MeasureFacts>& measures) {
    // Exactly the room the events take: growing a long song's list would copy megabytes and
    // leave the old block to be returned to the system.
    events.reserve(CountPlayEvents(song));
    GlideChains chains;
    int64_t base = 0;
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
        MeasureFacts f = FactsOf(m, base);
        f.firstEvent = static_cast<uint32_t>(events.size());
        measures.push_back(f);
        chains.NewMeasure();
        for (const NoteRec* n = m->firstNote; n; n = n->next) {
            const bool bGlideContinues = chains.Continues(n);
            AddNoteEvents(events, n, base, n->linkNo < 0 || bGlideContinues);
        }
        base += f.length;
    }
}

// Stable insertion sort of a few event numbers by their events' times: a measure's events come
// almost in order (only key-ups land among later key-downs), so it moves few of them and needs
// no memory. A measure with a long glissando run makes about a hundred events.
constexpr std::ptrdiff_t FEW_EVENTS = 128;

template <class It> void SortFewByTime(It first, It last, const std::vector<PlayEvent>& events) {
    if (last - first < 2)
        return;
    for (It i = first + 1; i < last; ++i) {
        const uint32_t v = *i;
        const int64_t t = events[v].time;
        It j = i;
        for (; j > first && events[*(j - 1)].time > t; --j)
            *j = *(j - 1);
        *j = v;
    }
}

// The play order of the events MakeEvents made: order[k] is the event that comes k-th, in time
// order and, among events of one time, in the order they were made. Sorting the whole list
// grows faster than the song; but each event falls in or soon after the measure that made it,
// so the events are first spread over the measures their times fall in (in order, in linear
// time) and only each measure's few are sorted. Only the numbers of the events move: the events
// stay where they are.
std::vector<uint32_t> PlayOrder(const std::vector<PlayEvent>& events,
                                const std::vector<MeasureFacts>& measures) {
    const auto byEventTime = [&events](uint32_t a, uint32_t b) {
        return events[a].time < events[b].time;
    };
    std::vector<uint32_t> order(events.size());
    const size_t uMeasures = measures.size();
    if (uMeasures < 2) {
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<uint32_t>(i);
        std::stable_sort(order.begin(), order.end(), byEventTime);
        return order;
    }
    // The measure an event's time falls in, searched from the measure that made it.
    const auto slotOf = [&](size_t uMade, int64_t time) {
        size_t uSlot = uMade;
        while (uSlot + 1 < uMeasures && measures[uSlot + 1].start <= time)
            ++uSlot;
        while (uSlot > 0 && measures[uSlot].start > time)
            --uSlot;
        return uSlot;
    };
    const auto forEachSlot = [&](auto&& place) {
        for (size_t uMade = 0; uMade < uMeasures; ++uMade) {
            const size_t uEnd =
                uMade + 1 < uMeasures ? measures[uMade + 1].firstEvent : events.size();
            for (size_t i = measures[uMade].firstEvent; i < uEnd; ++i)
                place(i, slotOf(uMade, events[i].time));
        }
    };
    std::vector<uint32_t> next(uMeasures + 1, 0); // first the counts, then the places to fill
    forEachSlot([&](size_t, size_t uSlot) { ++next[uSlot + 1]; });
    for (size_t u = 1; u <= uMeasures; ++u)
        next[u] += next[u - 1];
    forEachSlot([&](size_t i, size_t uSlot) { order[next[uSlot]++] = static_cast<uint32_t>(i); });
    // Now next[u] is where measure u's events end.
    auto first = order.begin();
    for (size_t u = 0; u < uMeasures; ++u) {
        const auto last = order.begin() + static_cast<std::ptrdiff_t>(next[u]);
        if (last - first <= FEW_EVENTS)
            SortFewByTime(first, last, events);
        else if (!std::is_sorted(first, last, byEventTime))
            std::stable_sort(first, last, byEventTime);
        first = last;
    }
    return order;
}

// Renumbers the song and writes its stream into out (which it replaces); with pTable also the
// table of its measure markers.
void CompileInto(CSong& song, bool bClicks, std::vector<uint8_t>& out, MarkerTable* pTable) {
    RenumberNotes(song);
    std::vector<PlayEvent> events;
    std::vector<MeasureFacts> measures;
    MakeEvents(song, events, measures);
    const std::vector<uint32_t> order = PlayOrder(events, measures);
    ClickEvents clicks(measures, bClicks);
    const MeasureStarts starts(measures);
    int32_t lastMarker = 0; // a measure's marker is written once, before its click or note

    out.clear();
    // A key event takes 13 or 14 bytes, a click 4 or 5, a marker up to 8 (the rare half-speed
    // cue and long delta may still grow the buffer). Enough room up front spares a long song
    // the copy of megabytes.
    out.reserve(events.size() * 14 + clicks.Count() * 5 + measures.size() * 8 + 64);
    if (pTable) {
        // Room for the usual markers: one for each measure and the final one.
        pTable->offsets.clear();
        pTable->times.clear();
        pTable->measures.clear();
        pTable->offsets.reserve(measures.size() + 1);
        pTable->times.reserve(measures.size() + 1);
        pTable->measures.reserve(measures.size() + 1);
    }
    int64_t last = -1, lastCueOn = -1, lastCueOff = -1;
    bool bHaveKey = false;
    KeyPos key;
    // The clicks and the key events written as one list: on equal times the click comes
    // first, so that a measure's marker leads its click.
    StreamWriter w(out, pTable);
    PlayEvent e;
    for (auto note = order.begin(); !clicks.AtEnd() || note != order.end();) {
        if (!clicks.AtEnd() &&
            (note == order.end() || clicks.Current().time <= events[*note].time)) {
            e = clicks.Current();
            clicks.Advance();
        } else {
            e = events[*note++];
        }
        w.StartEvent();
        if (e.measureNo != 0 && !(bClicks && e.measureNo == lastMarker)) {
            lastMarker = e.measureNo;
            const int64_t o = starts.Start(e.measureNo);
            uint32_t delta = 0;
            if (o >= last) {
                delta = StreamDelta(o - last);
                last = o;
            }
            w.Marker(delta, e.measureNo);
        }

        w.Delta(StreamDelta(e.time - last));
        last = e.time;
        if (e.kind >= PLAY_CLICK_ACCENT) {
            const bool bAccent = e.kind == PLAY_CLICK_ACCENT || e.kind == PLAY_CLICK_ACCENT_UP;
            const uint8_t key = bAccent ? CSequencer::kClickAccentKey : CSequencer::kClickKey;
            if (e.kind == PLAY_CLICK_ACCENT || e.kind == PLAY_CLICK)
                w.Bytes({CSequencer::kClickStatus, key,
                         bAccent ? CSequencer::kClickAccentVelocity : CSequencer::kClickVelocity});
            else
                w.Bytes({uint8_t(CSequencer::kClickStatus & 0xEF), key, 0});
            continue;
        }
        if (!KeyIndex(e.pitch, key)) {
            // No key on the keyboard: the previous record's key, or the nearest end of
            // the keyboard for the first record.
            if (!bHaveKey)
                key.index = e.pitch < LOWEST_KEY ? 0 : 51;
            key.black = 0;
        }
        bHaveKey = true;
        const bool bDown = e.kind != PLAY_KEY_UP;
        w.Bytes({0xF0, 0x06, KEY_RECORD_TAG, key.black, uint8_t(bDown ? 1 : 0), key.index, e.hand,
                 e.finger});

        const uint8_t velocity = e.kind == PLAY_KEY_DOWN_SOFT ? VELOCITY_SOFT : VELOCITY_NORMAL;
        w.Bytes({0x00, uint8_t(bDown ? 0x90 : 0x80), DataByte(e.pitch), velocity});

        if (e.halfSpeed == 1) {
            int64_t& lastCue = bDown ? lastCueOn : lastCueOff;
            if (e.time != lastCue) {
                w.Bytes({0x00, 0xFF, 0x07, 0x01, bDown ? CUE_HALF_SPEED_ON : CUE_HALF_SPEED_OFF});
                lastCue = e.time;
            }
        }
    }
    w.StartEvent();
    w.Marker(FINAL_MARKER_DELTA, static_cast<int32_t>(measures.size()));
    w.Delta(END_OF_TRACK_DELTA);
    w.Bytes({0xFF, 0x2F, 0x00});
    w.Flush();
}

} // namespace

bool KeyIndex(int32_t pitch, KeyPos& pos) {
    if (pitch < LOWEST_KEY || pitch > HIGHEST_KEY)
        return false;
    // Semitones above A: A A# B C C# D D# E F F# G G#.
    static constexpr int8_t kWhite[12] = {0, -1, 1, 2, -1, 3, -1, 4, 5, -1, 6, -1};
    static constexpr int8_t kBlack[12] = {-1, 0, -1, -1, 1, -1, 2, -1, -1, 3, -1, 4};
    const int n = pitch - LOWEST_KEY;
    const int octave = n / 12, semitone = n % 12;
    if (kWhite[semitone] >= 0) {
        pos.black = 0;
        pos.index = static_cast<uint8_t>(octave * 7 + kWhite[semitone]);
    } else {
        pos.black = 1;
        pos.index = static_cast<uint8_t>(octave * 5 + kBlack[semitone]);
    }
    return true;
}

int WriteVarLen(uint32_t value, std::vector<uint8_t>& out) {
    uint8_t bytes[5];
    const int n = EncodeVarLen(value, bytes);
    out.insert(out.end(), bytes, bytes + n);
    return n;
}

int64_t MeasureStart(const CSong& song, int32_t n) {
    std::vector<MeasureFacts> measures;
    int64_t base = 0;
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
        measures.push_back(FactsOf(m, base));
        base += measures.back().length;
    }
    return MeasureStarts(measures).Start(n);
}

std::vector<PlayEvent> BuildPlayEvents(const CSong& song) {
    std::vector<PlayEvent> events;
    std::vector<MeasureFacts> measures;
    MakeEvents(song, events, measures);
    std::vector<uint32_t> order = PlayOrder(events, measures);
    // The events moved into their places along the cycles of the order (no second list of
    // events: a long song's events take megabytes).
    for (size_t k = 0; k < order.size(); ++k) {
        if (order[k] == k)
            continue;
        const PlayEvent first = events[k];
        size_t j = k;
        for (;;) {
            const size_t from = order[j];
            order[j] = static_cast<uint32_t>(j); // placed
            if (from == k) {
                events[j] = first;
                break;
            }
            events[j] = events[from];
            j = from;
        }
    }
    return events;
}

std::vector<uint8_t> CompileStream(CSong& song, bool bClicks) {
    std::vector<uint8_t> out;
    CompileStream(song, bClicks, out);
    return out;
}

void CompileStream(CSong& song, bool bClicks, std::vector<uint8_t>& out) {
    CompileInto(song, bClicks, out, nullptr);
}

int Compile(CSong& song, CSequencer& player, bool bClicks) {
    // The stream is compiled into the buffers of the track it replaces: a recompile then writes
    // into memory already in use instead of fresh pages the system must supply again. Only a
    // stopped player's track: a playing one is still being read until DeleteTracks stops it.
    std::vector<uint8_t> stream;
    MarkerTable table;
    if (!player.IsRunning() && player.GetTrackCount() > 0) {
        CSequencerTrack* pOld = player.GetTrack(0);
        stream.swap(pOld->m_aEvents);
        table.offsets.swap(pOld->m_aMeasureOffsets);
        table.times.swap(pOld->m_aMeasureTimes);
        table.measures.swap(pOld->m_aMarkerMeasures);
    }
    CompileInto(song, bClicks, stream, &table);
    if (bClicks) {
        const MeasureRec* first = song.m_pFirstMeasure;
        const int32_t beat = first && first->beatUnit > 0 ? TICKS_PER_WHOLE / first->beatUnit : 0;
        player.SetCountInMeasure(first ? first->beatCount : 0,
                                 static_cast<int32_t>(StreamDelta(beat)));
    }
    player.DeleteTracks();
    auto pTrack = std::make_unique<CSequencerTrack>(&player);
    pTrack->m_uLength = static_cast<uint32_t>(stream.size());
    pTrack->m_aEvents = std::move(stream);
    pTrack->SetMeasureTable(std::move(table.offsets), std::move(table.times),
                            std::move(table.measures));
    player.AddTrack(std::move(pTrack));
    return 0;
}
