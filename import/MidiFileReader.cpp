#include "import/MidiFileReader.h"

#include "texts/Texts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "song/ByteReader.h"
#include "song/SongModel.h"

namespace {

// A note as the file gives it, in file ticks.
struct RawNote {
    uint64_t start = 0;
    uint64_t end = 0;
    int32_t pitch = 0;
    int32_t group = 0; // track * 16 + channel
};

struct TimedValue {
    uint64_t tick = 0;
    int32_t a = 0;
    int32_t b = 0;
};

// A Standard MIDI File allows variable-length quantities of four bytes (28 bits).
constexpr int MIDI_FILE_VARLEN_BYTES = 4;

constexpr int DRUM_CHANNEL = 9;

struct MidiContents {
    std::vector<RawNote> notes;
    std::vector<TimedValue> tempos;   // tick, microseconds per quarter
    std::vector<TimedValue> timeSigs; // tick, numerator, denominator
    std::vector<TimedValue> keySigs;  // tick, fifths
    int32_t nProgram = -1;
    int32_t nPercussion = 0;
    std::map<int32_t, int32_t> trackHands;   // track -> hand its name says
    std::map<int32_t, int32_t> channelHands; // track * 16 + channel -> hand its name says
};

// The hand a track's or channel's name says ("Right hand", "Piano RH", "左手", ...), or
// HAND_UNKNOWN.
int32_t HandOfName(std::span<const uint8_t> name) {
    const std::string s = LowerAscii(std::string(name.begin(), name.end()));
    auto has = [&](const char* word) { return s.find(word) != std::string::npos; };
    auto token = [&](const char* word) { // a word of its own: "rh", not "rhythm"
        for (size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1)) {
            const size_t end = at + std::strlen(word);
            if ((at == 0 || !std::isalpha(static_cast<unsigned char>(s[at - 1]))) &&
                (end == s.size() || !std::isalpha(static_cast<unsigned char>(s[end])))) {
                return true;
            }
        }
        return false;
    };
    const bool bRight = has("right") || token("rh") || has("右手");
    const bool bLeft = has("left") || token("lh") || has("左手");
    if (bRight == bLeft) {
        return HAND_UNKNOWN;
    }
    return bRight ? HAND_RIGHT : HAND_LEFT;
}

ImportError Damaged(const char* pszWhat) {
    return {IMPORT_DAMAGED, pszWhat};
}

ImportError ReadTrack(std::span<const uint8_t> body, int32_t nTrack, MidiContents& out) {
    CByteReader r(body);
    uint64_t tick = 0;
    uint8_t status = 0;
    // Sounding notes per channel and key, oldest first.
    std::map<int32_t, std::deque<uint64_t>> open;
    int64_t nOpen = 0;           // counted with the notes against the note limit
    int32_t nPrefixChannel = -1; // a channel prefix event's channel, until the next message
    while (r.Left() > 0) {
        uint32_t delta;
        if (!r.VarLen(delta, MIDI_FILE_VARLEN_BYTES)) {
            return Damaged("MIDI: delta time");
        }
        tick += delta;
        uint8_t b;
        if (!r.Peek(b)) {
            return Damaged("MIDI: event");
        }
        if (b >= 0x80) {
            r.Byte(b);
            if (b < 0xF0) {
                status = b;
            } else if (b == 0xF0 || b == 0xF7) {
                uint32_t n;
                std::span<const uint8_t> data;
                if (!r.VarLen(n, MIDI_FILE_VARLEN_BYTES) || !r.Take(n, data)) {
                    return Damaged("MIDI: system exclusive");
                }
                status = 0;
                continue;
            } else if (b == 0xFF) {
                uint8_t type;
                uint32_t n;
                std::span<const uint8_t> data;
                if (!r.Byte(type) || !r.VarLen(n, MIDI_FILE_VARLEN_BYTES) || !r.Take(n, data)) {
                    return Damaged("MIDI: meta event");
                }
                status = 0;
                if (type == 0x2F) {
                    break;
                }
                // Each list of timed values is held to the note limit, as the notes are.
                const bool bTimed = (type == 0x51 && n == 3) || (type == 0x58 && n >= 2) ||
                                    (type == 0x59 && n >= 1);
                if (bTimed &&
                    static_cast<int64_t>(std::max({out.tempos.size(), out.timeSigs.size(),
                                                   out.keySigs.size()})) >= MAX_IMPORT_NOTES) {
                    return {IMPORT_TOO_LARGE,
                            std::to_string(MAX_IMPORT_NOTES) + " tempo, time or key signatures"};
                }
                if (type == 0x20 && n == 1) {
                    nPrefixChannel = data[0] & 0x0F;
                } else if ((type == 0x03 || type == 0x04) && HandOfName(data) != HAND_UNKNOWN) {
                    if (nPrefixChannel >= 0) {
                        out.channelHands[nTrack * 16 + nPrefixChannel] = HandOfName(data);
                    } else if (type == 0x03) {
                        out.trackHands[nTrack] = HandOfName(data);
                    }
                } else if (type == 0x51 && n == 3) {
                    out.tempos.push_back(
                        {tick, static_cast<int32_t>((data[0] << 16) | (data[1] << 8) | data[2]),
                         0});
                } else if (type == 0x58 && n >= 2) {
                    out.timeSigs.push_back({tick, data[0], data[1]});
                } else if (type == 0x59 && n >= 1) {
                    out.keySigs.push_back(
                        {tick, static_cast<int8_t>(data[0]), n >= 2 && data[1] == 1 ? 1 : 0});
                }
                continue;
            } else {
                return Damaged("MIDI: system message in a file");
            }
        } else if (status == 0) {
            return Damaged("MIDI: running status without a status");
        }
        const int kind = status & 0xF0;
        const int32_t channel = status & 0x0F;
        nPrefixChannel = -1;
        uint8_t d1 = 0, d2 = 0;
        if (!r.Byte(d1) || ((kind != 0xC0 && kind != 0xD0) && !r.Byte(d2))) {
            return Damaged("MIDI: channel message");
        }
        d1 &= 0x7F;
        d2 &= 0x7F;
        if (kind == 0xC0 && out.nProgram < 0 && channel != DRUM_CHANNEL) {
            out.nProgram = d1;
        }
        if (kind != 0x80 && kind != 0x90) {
            continue;
        }
        if (channel == DRUM_CHANNEL) {
            out.nPercussion += kind == 0x90 && d2 > 0;
            continue;
        }
        const int32_t key = channel * 128 + d1;
        if (kind == 0x90 && d2 > 0) {
            if (static_cast<int64_t>(out.notes.size()) + nOpen + 1 > MAX_IMPORT_NOTES) {
                return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_NOTES)};
            }
            open[key].push_back(tick);
            ++nOpen;
            continue;
        }
        auto it = open.find(key);
        if (it == open.end() || it->second.empty()) {
            continue; // a note-off without its note-on
        }
        out.notes.push_back({it->second.front(), tick, d1, nTrack * 16 + channel});
        it->second.pop_front();
        --nOpen;
    }
    // Notes still sounding at the end of the track end there.
    for (auto& [key, starts] : open) {
        for (uint64_t start : starts) {
            out.notes.push_back({start, tick, key % 128, nTrack * 16 + key / 128});
        }
    }
    return {};
}

// The grid of one beat for the given times (relative to the beat start, 0-72).
// Times within this distance of a grid line count as on it (below half the finest grid, so
// that no time is on two lines; a file's own offset of a fraction of a tick passes).
constexpr double ON_GRID = 1.0;

int32_t ChooseGrid(std::span<const double> times) {
    static constexpr int32_t kExact[] = {18, 24, 9, 12, 6};
    for (int32_t g : kExact) {
        bool bExact = true;
        for (double t : times) {
            bExact = bExact && std::fabs(t - std::round(t / g) * g) <= ON_GRID;
        }
        if (bExact) {
            return g;
        }
    }
    // Played times: the least error, finer and triplet grids paying a little per time.
    static constexpr int32_t kGrid[] = {18, 24, 9, 12};
    static constexpr double kPenalty[] = {0.0, 1.0, 2.5, 3.0};
    int32_t best = 18;
    double bestCost = 1e300;
    for (size_t i = 0; i < std::size(kGrid); ++i) {
        double cost = kPenalty[i] * static_cast<double>(times.size());
        for (double t : times) {
            cost += std::fabs(t - std::round(t / kGrid[i]) * kGrid[i]);
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = kGrid[i];
        }
    }
    return best;
}

// The finest step the note tools give, and how near a file's time must be to count as on it
// (a fraction of a tick, so that played times hardly ever all pass).
constexpr int64_t SONG_GRID = 3;
constexpr double ON_SONG_GRID = 0.2;

int64_t BeatOf(double t) {
    return static_cast<int64_t>(std::floor(t / TICKS_PER_QUARTER));
}

// Letters C..B as 0..6: their keys above C, and the order in which a key signature alters
// them.
constexpr int32_t kNaturalSemis[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F

// The written letter of each note, from the key in force where the note sounds: the key's own
// notes as the key has them; in a minor key the raised sixth and seventh on the letters of the
// scale (C sharp in D minor, not D flat); other white keys as naturals, other black keys as
// sharps in keys with sharps and flats in keys with flats, and in a key without either as the
// way the melody goes: a sharp leading up to its neighbour, a flat leading down.
void SpellByKey(ImportScore& score, const std::vector<bool>& minors) {
    std::vector<int64_t> starts;
    starts.reserve(score.measures.size());
    for (const ScoreMeasure& m : score.measures) {
        starts.push_back(m.start);
    }
    std::vector<ScoreNote>& notes = score.notes; // in order of onset
    constexpr size_t kLookAround = 16;
    // The direction to the nearest note a whole step or less away, after the note (or, when
    // there is none, before it): > 0 up, < 0 down, 0 none.
    auto direction = [&](size_t i) {
        for (size_t j = i + 1; j < notes.size() && j <= i + kLookAround; ++j) {
            const int32_t d = notes[j].pitch - notes[i].pitch;
            if (notes[j].onset > notes[i].onset && d != 0 && std::abs(d) <= 2) {
                return d;
            }
        }
        for (size_t k = 1; k <= std::min(i, kLookAround); ++k) {
            const int32_t d = notes[i].pitch - notes[i - k].pitch;
            if (notes[i - k].onset < notes[i].onset && d != 0 && std::abs(d) <= 2) {
                return d; // coming up from below reads as rising
            }
        }
        return 0;
    };
    for (size_t i = 0; i < notes.size(); ++i) {
        ScoreNote& note = notes[i];
        const auto m = static_cast<size_t>(
            std::upper_bound(starts.begin(), starts.end(), note.onset) - starts.begin());
        const int32_t fifths = m > 0 ? score.measures[m - 1].keyFifths : 0;
        const bool bMinor = m > 0 && m - 1 < minors.size() && minors[m - 1];
        std::array<int32_t, 7> alter{};
        for (int k = 0; k < std::min(std::abs(fifths), 7); ++k) {
            alter[static_cast<size_t>(fifths > 0 ? kSharpOrder[k] : kFlatOrder[k])] =
                fifths > 0 ? 1 : -1;
        }
        const int32_t pc = note.pitch % 12;
        auto spell = [&](int letter, int32_t a) {
            note.letter = static_cast<int8_t>(letter);
            note.alter = static_cast<int8_t>(a);
        };
        bool bDone = false;
        for (int letter = 0; letter < 7 && !bDone; ++letter) {
            const int32_t a = alter[static_cast<size_t>(letter)];
            if ((kNaturalSemis[letter] + a + 12) % 12 == pc) {
                spell(letter, a);
                bDone = true;
            }
        }
        if (!bDone && bMinor) {
            // The tonic of the minor key and its letter; the sixth and seventh raised.
            const int32_t tonic = ((7 * fifths + 9) % 12 + 12) % 12;
            int tonicLetter = 0;
            for (int letter = 0; letter < 7; ++letter) {
                if ((kNaturalSemis[letter] + alter[static_cast<size_t>(letter)] + 12) % 12 ==
                    tonic) {
                    tonicLetter = letter;
                }
            }
            for (int degree : {5, 6}) {
                const int letter = (tonicLetter + degree) % 7;
                const int32_t a = alter[static_cast<size_t>(letter)] + 1;
                if (a <= 1 && (kNaturalSemis[letter] + a + 12) % 12 == pc) {
                    spell(letter, a);
                    bDone = true;
                }
            }
        }
        if (bDone) {
            continue;
        }
        const bool bBlack = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
        if (!bBlack) {
            for (int letter = 0; letter < 7; ++letter) {
                if (kNaturalSemis[letter] == pc) {
                    spell(letter, 0);
                }
            }
            continue;
        }
        const bool bSharp = fifths != 0 ? fifths > 0 : direction(i) >= 0;
        for (int letter = 0; letter < 7; ++letter) {
            if (kNaturalSemis[letter] == (bSharp ? pc - 1 : pc + 1) % 12) {
                spell(letter, bSharp ? 1 : -1);
            }
        }
    }
}

} // namespace

int32_t QuantiseTimes(std::span<const double> onsets, std::span<const double> ends,
                      std::span<int64_t> quantOnsets, std::span<int64_t> quantEnds) {
    // A file whose every time lies on the song's own grid, shifted alike by less than half a
    // step (every file this program writes: its notes start a few file ticks after the start),
    // keeps its times exactly.
    if (!onsets.empty()) {
        const double first = *std::min_element(onsets.begin(), onsets.end());
        const double shift = first - std::round(first / SONG_GRID) * SONG_GRID;
        auto step = [&](double t) { return std::llround((t - shift) / SONG_GRID); };
        auto onSongGrid = [&](double t) {
            return std::fabs(t - shift - static_cast<double>(step(t)) * SONG_GRID) <= ON_SONG_GRID;
        };
        if (std::all_of(onsets.begin(), onsets.end(), onSongGrid) &&
            std::all_of(ends.begin(), ends.end(), onSongGrid)) {
            for (size_t i = 0; i < onsets.size(); ++i) {
                quantOnsets[i] = static_cast<int64_t>(step(onsets[i])) * SONG_GRID;
                quantEnds[i] = std::max(static_cast<int64_t>(step(ends[i])) * SONG_GRID,
                                        quantOnsets[i] + SONG_GRID);
            }
            return 0;
        }
    }
    // Every time with its beat; each beat's grid is chosen from all times falling in it.
    struct Point {
        int64_t beat;
        double t;
        size_t index; // note * 2 + (0 onset, 1 end)
    };
    std::vector<Point> points;
    points.reserve(onsets.size() * 2);
    for (size_t i = 0; i < onsets.size(); ++i) {
        points.push_back({BeatOf(onsets[i]), onsets[i], i * 2});
        points.push_back({BeatOf(ends[i]), ends[i], i * 2 + 1});
    }
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.beat < b.beat; });
    std::vector<int32_t> onsetGrid(onsets.size(), 18);
    std::vector<double> rel;
    for (size_t first = 0; first < points.size();) {
        size_t last = first;
        while (last < points.size() && points[last].beat == points[first].beat) {
            ++last;
        }
        const double beatStart = static_cast<double>(points[first].beat) * TICKS_PER_QUARTER;
        rel.clear();
        for (size_t k = first; k < last; ++k) {
            rel.push_back(points[k].t - beatStart);
        }
        const int32_t g = ChooseGrid(rel);
        for (size_t k = first; k < last; ++k) {
            const auto q = static_cast<int64_t>(std::llround(points[k].t / g)) * g;
            const size_t note = points[k].index / 2;
            if (points[k].index % 2 == 0) {
                quantOnsets[note] = q;
                onsetGrid[note] = g;
            } else {
                quantEnds[note] = q;
            }
        }
        first = last;
    }
    int32_t nMoved = 0;
    for (size_t i = 0; i < onsets.size(); ++i) {
        if (quantEnds[i] <= quantOnsets[i]) {
            quantEnds[i] = quantOnsets[i] + onsetGrid[i];
        }
        const bool bMoved = std::fabs(static_cast<double>(quantOnsets[i]) - onsets[i]) > ON_GRID ||
                            std::fabs(static_cast<double>(quantEnds[i]) - ends[i]) > ON_GRID;
        nMoved += bMoved;
    }
    return nMoved;
}

namespace {

// The header and every track of a Standard MIDI File: its notes, tempos and signatures, and the
// file's ticks to the quarter note.
ImportError ReadContents(std::span<const uint8_t> bytes, MidiContents& contents,
                         uint32_t& uDivision) {
    CByteReader r(bytes);
    std::span<const uint8_t> id;
    uint32_t uHeaderSize = 0;
    if (!r.Take(4, id) || std::string(id.begin(), id.end()) != "MThd" ||
        !r.BigEndian(uHeaderSize, 4)) {
        return {IMPORT_UNKNOWN_FORMAT, {}};
    }
    std::span<const uint8_t> header;
    if (uHeaderSize < 6 || !r.Take(uHeaderSize, header)) {
        return Damaged("MIDI: header");
    }
    const uint32_t uFormat = (header[0] << 8) | header[1];
    uDivision = (header[4] << 8) | header[5];
    if (uFormat > 1) {
        return {IMPORT_UNSUPPORTED, "MIDI format " + std::to_string(uFormat)};
    }
    if (uDivision & 0x8000) {
        return {IMPORT_UNSUPPORTED, "MIDI SMPTE time"};
    }
    if (uDivision == 0) {
        return Damaged("MIDI: division 0");
    }

    int32_t nTracks = 0;
    while (r.Left() >= 8) {
        uint32_t uSize = 0;
        r.Take(4, id);
        r.BigEndian(uSize, 4);
        std::span<const uint8_t> body;
        if (!r.Take(uSize, body)) {
            return Damaged("MIDI: a chunk is longer than the file");
        }
        if (std::string(id.begin(), id.end()) != "MTrk") {
            continue;
        }
        if (++nTracks > MAX_IMPORT_TRACKS) {
            return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_TRACKS) + " tracks"};
        }
        if (ImportError e = ReadTrack(body, nTracks - 1, contents); e.nCode != IMPORT_OK) {
            return e;
        }
    }
    if (nTracks == 0) {
        return Damaged("MIDI: no track");
    }
    return {};
}

} // namespace

ImportError ReadMidiNoteOns(std::span<const uint8_t> bytes, std::vector<MidiNoteOn>& noteOns) {
    noteOns.clear();
    MidiContents contents;
    uint32_t uDivision = 0;
    if (ImportError e = ReadContents(bytes, contents, uDivision); e.nCode != IMPORT_OK) {
        return e;
    }
    if (contents.notes.empty()) {
        return {IMPORT_NO_NOTES, {}};
    }
    std::stable_sort(contents.notes.begin(), contents.notes.end(),
                     [](const RawNote& a, const RawNote& b) { return a.start < b.start; });
    std::stable_sort(contents.tempos.begin(), contents.tempos.end(),
                     [](const TimedValue& a, const TimedValue& b) { return a.tick < b.tick; });
    // File ticks to microseconds along the tempo map (120 a minute until the first tempo).
    constexpr int64_t DEFAULT_QUARTER_US = 500000;
    size_t uTempo = 0;
    uint64_t uTempoTick = 0;
    double dTempoUs = 0;
    int64_t nQuarterUs = DEFAULT_QUARTER_US;
    noteOns.reserve(contents.notes.size());
    for (const RawNote& note : contents.notes) {
        while (uTempo < contents.tempos.size() && contents.tempos[uTempo].tick <= note.start) {
            const TimedValue& t = contents.tempos[uTempo++];
            dTempoUs += static_cast<double>(t.tick - uTempoTick) * nQuarterUs / uDivision;
            uTempoTick = t.tick;
            if (t.a > 0) {
                nQuarterUs = t.a;
            }
        }
        const double dUs =
            dTempoUs + static_cast<double>(note.start - uTempoTick) * nQuarterUs / uDivision;
        if (dUs >= 9e15) {
            return {IMPORT_TOO_LARGE, "MIDI: length"};
        }
        noteOns.push_back({std::llround(dUs), note.pitch});
    }
    return {};
}

ImportError ReadMidiFile(std::span<const uint8_t> bytes, ImportScore& score) {
    MidiContents contents;
    uint32_t uDivision = 0;
    if (ImportError e = ReadContents(bytes, contents, uDivision); e.nCode != IMPORT_OK) {
        return e;
    }
    score.notices.Add(ImportNotice::PercussionDropped, contents.nPercussion);
    if (contents.notes.empty()) {
        return {IMPORT_NO_NOTES, {}};
    }

    // File ticks to song ticks, then onto the grid.
    const double dScale = static_cast<double>(TICKS_PER_QUARTER) / uDivision;
    std::stable_sort(contents.notes.begin(), contents.notes.end(),
                     [](const RawNote& a, const RawNote& b) { return a.start < b.start; });
    const size_t n = contents.notes.size();
    std::vector<double> onsets(n), ends(n);
    for (size_t i = 0; i < n; ++i) {
        onsets[i] = static_cast<double>(contents.notes[i].start) * dScale;
        ends[i] = static_cast<double>(contents.notes[i].end) * dScale;
        if (ends[i] >= static_cast<double>(MAX_IMPORT_SCORE_TICKS)) {
            return {IMPORT_TOO_LARGE, "MIDI: length"};
        }
    }
    std::vector<int64_t> qOnsets(n), qEnds(n);
    score.notices.Add(ImportNotice::TimingApproximated,
                      QuantiseTimes(onsets, ends, qOnsets, qEnds));

    // Two note tracks (or channels) are the hands, the higher one the right hand.
    std::map<int32_t, std::pair<double, int32_t>> groups; // pitch sum and count
    for (const RawNote& note : contents.notes) {
        groups[note.group].first += note.pitch;
        groups[note.group].second += 1;
    }
    int32_t nRightGroup = -1;
    if (groups.size() == 2) {
        auto a = groups.begin(), b = std::next(a);
        nRightGroup = a->second.first / a->second.second >= b->second.first / b->second.second
                          ? a->first
                          : b->first;
    }
    // Tracks or channels named by their hand give it to their notes; then nothing is
    // guessed from the pitches for the others.
    auto namedHand = [&](int32_t group) {
        if (auto it = contents.channelHands.find(group); it != contents.channelHands.end()) {
            return it->second;
        }
        if (auto it = contents.trackHands.find(group / 16); it != contents.trackHands.end()) {
            return it->second;
        }
        return HAND_UNKNOWN;
    };
    const bool bNamed = !contents.channelHands.empty() || !contents.trackHands.empty();
    score.notes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        ScoreNote note;
        note.onset = qOnsets[i];
        note.length = static_cast<int32_t>(std::min<int64_t>(qEnds[i] - qOnsets[i], INT32_MAX));
        note.pitch = contents.notes[i].pitch;
        if (bNamed) {
            note.hand = namedHand(contents.notes[i].group);
        } else if (groups.size() == 2) {
            note.hand = contents.notes[i].group == nRightGroup ? HAND_RIGHT : HAND_LEFT;
        }
        score.notes.push_back(note);
    }

    // Tempo and program: the first ones; later tempo changes are counted.
    auto byTick = [](const TimedValue& a, const TimedValue& b) { return a.tick < b.tick; };
    std::stable_sort(contents.tempos.begin(), contents.tempos.end(), byTick);
    std::stable_sort(contents.timeSigs.begin(), contents.timeSigs.end(), byTick);
    std::stable_sort(contents.keySigs.begin(), contents.keySigs.end(), byTick);
    if (!contents.tempos.empty() && contents.tempos.front().a > 0) {
        score.nTempo = std::clamp<int32_t>(
            static_cast<int32_t>(std::lround(60e6 / contents.tempos.front().a)), 1, 60000);
        int32_t nChanges = 0;
        for (const TimedValue& t : contents.tempos) {
            nChanges += t.a != contents.tempos.front().a;
        }
        score.notices.Add(ImportNotice::TempoChangesIgnored, nChanges);
    }
    score.nProgram = std::max(contents.nProgram, 0);

    // Measures: a time signature takes effect at the first bar line at or after it (within
    // half a grid step), a key signature at the first bar line at or after it.
    int64_t nLastOnset = 0;
    for (const ScoreNote& note : score.notes) {
        nLastOnset = std::max(nLastOnset, note.onset);
    }
    size_t uTime = 0, uKey = 0;
    ScoreMeasure measure;
    bool bMinor = false;
    std::vector<bool> minors; // of each measure's key
    for (int64_t start = 0; start <= nLastOnset;) {
        while (uTime < contents.timeSigs.size() &&
               static_cast<double>(contents.timeSigs[uTime].tick) * dScale <=
                   static_cast<double>(start) + 4.5) {
            const TimedValue& t = contents.timeSigs[uTime++];
            if (t.a >= 1 && t.b <= 5) {
                measure.beatCount = std::min(t.a, 127);
                measure.beatUnit = 1 << t.b;
            }
        }
        while (uKey < contents.keySigs.size() &&
               static_cast<double>(contents.keySigs[uKey].tick) * dScale <=
                   static_cast<double>(start) + 4.5) {
            bMinor = contents.keySigs[uKey].b == 1;
            measure.keyFifths = std::clamp(contents.keySigs[uKey++].a, -7, 7);
        }
        minors.push_back(bMinor);
        if (static_cast<int32_t>(score.measures.size()) >= MAX_IMPORT_MEASURES) {
            return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_MEASURES)};
        }
        measure.start = start;
        score.measures.push_back(measure);
        start += TICKS_PER_WHOLE / measure.beatUnit * measure.beatCount;
    }
    SpellByKey(score, minors);
    return {};
}
