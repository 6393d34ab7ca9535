#include "fingering/Fingering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace {

// Spans between two fingers of the right hand in semitones, measured from the note of the lower
// finger number to that of the higher: negative values mean the lower-numbered finger plays
// above (the thumb passing under, a finger crossing over). Relaxed spans need no effort,
// comfortable ones a stretch or a contraction, practical ones are the limit of the hand.
// The left hand uses the same table on the mirrored keyboard.
struct FingerSpan {
    int minPrac, minComf, minRel, maxRel, maxComf, maxPrac;
};

constexpr FingerSpan kNoSpan{0, 0, 0, 0, 0, 0};

constexpr std::array<std::array<FingerSpan, 6>, 6> kSpans = [] {
    std::array<std::array<FingerSpan, 6>, 6> t{};
    for (auto& row : t)
        row.fill(kNoSpan);
    t[1][2] = {-7, -5, 1, 5, 8, 10};
    t[1][3] = {-7, -5, 3, 7, 10, 12};
    t[1][4] = {-6, -4, 5, 9, 12, 14};
    t[1][5] = {-2, -1, 7, 10, 13, 15};
    t[2][3] = {1, 1, 1, 3, 4, 5};
    t[2][4] = {1, 1, 3, 5, 6, 7};
    t[2][5] = {2, 2, 5, 7, 9, 10};
    t[3][4] = {1, 1, 1, 3, 4, 5};
    t[3][5] = {1, 1, 3, 5, 6, 7};
    t[4][5] = {1, 1, 1, 3, 4, 5};
    return t;
}();

constexpr double kImpossible = 1e6;

// Weights of the rules, in the points of the span rules (one point per semitone of extra span).
constexpr double kWeakFourth = 1.0;        // each use of the fourth finger
constexpr double kWeakFifth = 1.0;         // each use of the fifth finger
constexpr double kThumbOnBlack = 8.0;      // the thumb on a black key in a passage
constexpr double kThumbOnBlackChord = 1.0; // ... in a chord, where the hand is placed as a whole
constexpr double kBlackBesideWhite = 2.0;  // thumb or fifth finger on a black key next to a white
constexpr double kThreeToFour = 1.0;       // the fourth finger right after the third
constexpr double kFourOnBlack = 1.0;       // third on white, fourth on black next to each other
// A thumb crossing: a fixed price by the finger crossed, more for each semitone beyond a half
// step, more when both keys are of the same colour (from a black key onto a white one the thumb
// passes under most easily), much more onto a black key.
constexpr double kCrossFrom[6] = {0, 0, 2.5, 2.5, 3.0, 8.0};
constexpr double kCrossPerSemitone = 1.0;
constexpr double kCrossSameLevel = 2.0;
constexpr double kCrossOntoBlack = 3.0;
constexpr double kCrossFromBlackHalfStep = 1.0; // from a black key onto the white one beside it
constexpr double kTuckedSmallSpan = 0.5;  // per semitone of a small span of thumb and long finger
constexpr double kSmallSpanFingers = 3.0; // per semitone of a cramped span without the thumb
constexpr double kChordShape = 0.5;       // per semitone a chord's keys lie off the resting hand
constexpr double kChordSpread = 10.0;     // per finger off the way a hand spreads over a chord
constexpr double kScaleThumb = 2.0;       // the thumb off the key's thumb notes in a scale run
constexpr double kSameFinger = 12.0;      // the same finger on another key in a legato line
constexpr double kPositionChange = 1.0;   // a change of hand position over three notes
constexpr double kPositionSize = 0.3;     // ... and per semitone of its size
// The first note of a passage, per finger away from the one that leaves the hand room in the
// direction the passage goes; the last one, per finger away from the one that ends it without
// another crossing.
constexpr double kPassageStart = 2.0;
constexpr double kPassageEnd = 1.0;
// Breaks: a rest (at least kRestMin milliseconds and half the time to the next note) or a note
// kLongRatio times longer than the one before it (at least kLongMin) lets the hand move freely;
// the move after it weighs kBreakWeight.
constexpr double kRestMin = 150.0;
constexpr double kLongRatio = 2.5;
constexpr double kLongMin = 300.0;
constexpr double kBreakWeight = 0.1;

// The notes of each major key (by its signature, -6 to 6) that take the thumb in its scale, as
// pitch classes: right hand and left hand. The white-key scales put the right thumb on the
// keynote and the fourth, the left thumb on the keynote and the fifth; F major and the black-key
// scales have their own groups (Bb: right thumb on C and F, left on D and A).
constexpr std::array<std::array<std::array<int, 2>, 2>, 13> kScaleThumbs = {{
    {{{5, 11}, {5, 11}}}, // G flat (F sharp)
    {{{5, 0}, {5, 0}}},   // D flat
    {{{0, 5}, {0, 7}}},   // A flat
    {{{5, 0}, {7, 2}}},   // E flat
    {{{0, 5}, {2, 9}}},   // B flat
    {{{5, 0}, {5, 0}}},   // F
    {{{0, 5}, {0, 7}}},   // C
    {{{7, 0}, {7, 2}}},   // G
    {{{2, 7}, {2, 9}}},   // D
    {{{9, 2}, {9, 4}}},   // A
    {{{4, 9}, {4, 11}}},  // E
    {{{11, 4}, {11, 4}}}, // B
    {{{5, 11}, {5, 11}}}, // F sharp
}};

// The major key (its signature, -6 to 6) whose scale holds the most of the notes, if nearly all
// of them (the keynote first or last breaks ties, then the simpler signature); else
// FINGER_KEY_UNKNOWN.
int InferKey(const std::vector<FingerNote>& notes) {
    if (notes.empty())
        return FINGER_KEY_UNKNOWN;
    std::array<int, 12> count{};
    for (const FingerNote& n : notes)
        ++count[static_cast<size_t>(((n.pitch % 12) + 12) % 12)];
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    int best = FINGER_KEY_UNKNOWN;
    double bestScore = -1;
    const int firstPc = ((notes.front().pitch % 12) + 12) % 12;
    const int lastPc = ((notes.back().pitch % 12) + 12) % 12;
    for (int fifths = -6; fifths <= 6; ++fifths) {
        const int tonic = ((7 * fifths) % 12 + 12) % 12;
        int in = 0;
        for (int d : kMajor)
            in += count[static_cast<size_t>((tonic + d) % 12)];
        double score =
            in + 0.5 * (firstPc == tonic) + 0.5 * (lastPc == tonic) - 0.01 * std::abs(fifths);
        if (score > bestScore) {
            bestScore = score;
            best = fifths;
        }
    }
    return bestScore >= 0.95 * static_cast<double>(notes.size()) ? best : FINGER_KEY_UNKNOWN;
}

bool IsBlack(int pitch) {
    const int pc = ((pitch % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// One key of a slice: the pitch mirrored for the left hand (so that the finger numbers always
// grow with it), and whether it is a black key.
struct Key {
    int pos = 0;             // pitch, or minus pitch for the left hand
    bool black = false;      // black key
    double end = 0;          // when the last note on this key ends
    bool scaleThumb = false; // one of the notes the key in force gives the thumb in its scale
    bool keyKnown = false;   // a key is in force (given or inferred)
};

// Notes that start together. Keys are ordered by pos; each note points at its key.
struct Slice {
    double onset = 0;
    int firstKey = 0;
    int keyCount = 0;
    int firstChoice = 0;
    int choiceCount = 0;
    double end = 0;        // when the last of its notes ends
    double moveWeight = 1; // weight of the move into this slice: less after a rest or long note
    int startDir = 0;      // a passage starts here and goes up (+1) or down (-1)
    int endDir = 0;        // a passage ends here, coming from below (+1) or above (-1)
};

using Choice = std::array<uint8_t, 5>;

// Signed span from the key played by finger fa to the key played by finger fb, oriented as in
// the table: from the lower finger number to the higher.
struct PairSpan {
    const FingerSpan* span;
    int d;
};

PairSpan SpanOf(int fa, int posA, int fb, int posB) {
    if (fa < fb)
        return {&kSpans[fa][fb], posB - posA};
    return {&kSpans[fb][fa], posA - posB};
}

// How far a span lies outside the range lo..hi.
int Beyond(int d, int lo, int hi) {
    return d > hi ? d - hi : (d < lo ? lo - d : 0);
}

// Cost of playing key b with finger fb right after key a with finger fa.
double StepCost(int fa, const Key& a, int fb, const Key& b) {
    if (fa == fb)
        return a.pos == b.pos ? 0.0 : kSameFinger + 0.5 * std::abs(b.pos - a.pos);
    const PairSpan ps = SpanOf(fa, a.pos, fb, b.pos);
    const FingerSpan& s = *ps.span;
    const int d = ps.d;
    const bool thumb = fa == 1 || fb == 1;
    // Stretch beyond the comfortable span, and more beyond the practical one: a jump.
    double cost = 2.0 * Beyond(d, s.minComf, s.maxComf) + 2.0 * Beyond(d, s.minPrac, s.maxPrac);
    const bool crossing = thumb && d < 0;
    const Key& thumbKey = fa == 1 ? a : b;
    const Key& fingerKey = fa == 1 ? b : a;
    // Spans that are smaller or larger than relaxed.
    if (crossing) {
        // The thumb passing under the hand or a finger crossing over it: one change of hand
        // position, easiest over a half step and from a black key onto a white one.
        const int other = fa == 1 ? fb : fa;
        cost += kCrossFrom[other] + kCrossPerSemitone * (-d - 1);
    } else if (d < s.minRel) {
        // A long finger on a black key sits in front of the thumb on the white key beside it:
        // the hand is not cramped.
        const bool tucked = thumb && fingerKey.black && !thumbKey.black;
        cost += (thumb ? (tucked ? kTuckedSmallSpan : 1.0) : kSmallSpanFingers) * (s.minRel - d);
    } else if (d > s.maxRel)
        cost += (thumb ? 1.0 : 2.0) * (d - s.maxRel);
    // The fourth finger after the third: weak and poorly independent.
    if (fa == 3 && fb == 4)
        cost += kThreeToFour;
    if ((fa == 3 && fb == 4) || (fa == 4 && fb == 3)) {
        const bool threeWhite = fa == 3 ? !a.black : !b.black;
        const bool fourBlack = fa == 4 ? a.black : b.black;
        if (threeWhite && fourBlack)
            cost += kFourOnBlack;
    }
    // The thumb and the fifth finger on a black key between white ones.
    if ((fb == 1 || fb == 5) && b.black && !a.black)
        cost += kBlackBesideWhite;
    if ((fa == 1 || fa == 5) && a.black && !b.black)
        cost += kBlackBesideWhite;
    // Thumb passing under or a finger crossing over the thumb.
    if (crossing) {
        if (thumbKey.black == fingerKey.black)
            cost += kCrossSameLevel;
        else if (fingerKey.black && -d == 1)
            cost -= kCrossFromBlackHalfStep;
        else if (thumbKey.black && !fingerKey.black)
            cost += kCrossOntoBlack;
    }
    return cost;
}

// Cost of holding keys a and b together with fingers fa and fb (a chord, or a held note).
double ChordPairCost(int fa, const Key& a, int fb, const Key& b) {
    if (fa == fb)
        return a.pos == b.pos ? 0.0 : kImpossible;
    const PairSpan ps = SpanOf(fa, a.pos, fb, b.pos);
    const FingerSpan& s = *ps.span;
    const int d = ps.d;
    if (d < 0 || (d == 0 && a.pos != b.pos))
        return 30.0; // fingers out of order
    double cost = 2.0 * Beyond(d, s.minComf, s.maxComf) + 10.0 * Beyond(d, s.minPrac, s.maxPrac);
    return cost + Beyond(d, s.minRel, s.maxRel);
}

// Cost of a finger on a key by itself.
double NoteCost(int f, const Key& k, bool inChord) {
    double cost = 0;
    if (f == 4)
        cost += kWeakFourth;
    else if (f == 5)
        cost += kWeakFifth;
    if (f == 1 && k.black)
        cost += inChord ? kThumbOnBlackChord : kThumbOnBlack;
    return cost;
}

// Cost over three consecutive single notes: changes of hand position.
double TripleCost(int f1, const Key& k1, int f2, const Key& k2, int f3, const Key& k3) {
    double cost = 0;
    // The same finger on the first and the third note spans nothing comfortably.
    const FingerSpan same{0, 0, 0, 0, 0, 0};
    const PairSpan ps =
        f1 == f3 ? PairSpan{&same, std::abs(k3.pos - k1.pos)} : SpanOf(f1, k1.pos, f3, k3.pos);
    const FingerSpan& s = *ps.span;
    const int d = ps.d;
    if (const int size = Beyond(d, s.minComf, s.maxComf); size > 0) {
        const bool between =
            (k2.pos > k1.pos && k2.pos < k3.pos) || (k2.pos < k1.pos && k2.pos > k3.pos);
        const bool full = f2 == 1 && between && Beyond(d, s.minPrac, s.maxPrac) > 0;
        cost += kPositionChange * (full ? 2.0 : 1.0) + kPositionSize * size;
    }
    return cost;
}

// Every way of playing a slice of k keys (ordered by pos) with fingers in the same order, with
// the fixed fingers put in place. A slice whose fixed fingers break that order keeps them and
// fills the other keys as well as it can.
void AddChoices(const std::vector<int>& fixed, std::vector<Choice>& out) {
    const int k = static_cast<int>(fixed.size());
    const size_t start = out.size();
    auto push = [&](Choice c) {
        for (int i = 0; i < k && i < 5; ++i)
            if (fixed[i] != 0)
                c[i] = static_cast<uint8_t>(fixed[i]);
        if (std::find(out.begin() + static_cast<long>(start), out.end(), c) == out.end())
            out.push_back(c);
    };
    if (k > 5) {
        // More keys than fingers (a cluster): spread the fingers over them.
        Choice c{};
        for (int i = 0; i < 5; ++i)
            c[i] = static_cast<uint8_t>(i + 1);
        push(c);
        return;
    }
    // Increasing finger sequences of length k, those matching the fixed fingers first.
    std::vector<Choice> all;
    for (int mask = 1; mask < 32; ++mask) {
        if (__builtin_popcount(static_cast<unsigned>(mask)) != k)
            continue;
        Choice c{};
        int i = 0;
        for (int f = 1; f <= 5; ++f)
            if (mask & (1 << (f - 1)))
                c[i++] = static_cast<uint8_t>(f);
        all.push_back(c);
    }
    bool anyMatch = false;
    for (const Choice& c : all) {
        bool match = true;
        for (int i = 0; i < k; ++i)
            if (fixed[i] != 0 && fixed[i] != c[i])
                match = false;
        if (match) {
            out.push_back(c);
            anyMatch = true;
        }
    }
    if (!anyMatch)
        for (const Choice& c : all)
            push(c);
}

// The cost model of one hand over one piece: its notes grouped into slices (notes starting
// together) with one key per pitch, the ways of fingering each slice, and the price of each
// slice, of each move from one slice to the next, of three slices in a row, and of keys held
// down while a slice is played.
class HandCostModel {
public:
    // Keys sounding at most this long after the next slice starts count as released.
    static constexpr double kTogether = 1.0;

    HandCostModel(const std::vector<FingerNote>& notes, int hand) {
        BuildSlices(notes, hand);
        MarkBreaksAndPassages();
        for (Slice& s : m_slices) {
            s.firstChoice = static_cast<int>(m_choices.size());
            std::vector<int> fixed(m_keyFixed.begin() + s.firstKey,
                                   m_keyFixed.begin() + s.firstKey + s.keyCount);
            AddChoices(fixed, m_choices);
            s.choiceCount = static_cast<int>(m_choices.size()) - s.firstChoice;
        }
    }

    int SliceCount() const { return static_cast<int>(m_slices.size()); }
    const Slice& SliceAt(int t) const { return m_slices[static_cast<size_t>(t)]; }
    int ChoiceCount(int t) const { return SliceAt(t).choiceCount; }
    int KeyCount(int t) const { return SliceAt(t).keyCount; }
    // The key of note i of the notes given, as slice and index in the slice.
    int NoteKey(int i) const { return m_noteKey[static_cast<size_t>(i)]; }
    int KeySlice(int k) const { return m_keySlice[static_cast<size_t>(k)]; }
    int KeyIndexInSlice(int k) const { return k - SliceAt(KeySlice(k)).firstKey; }
    const Key& KeyAt(int k) const { return m_keys[static_cast<size_t>(k)]; }
    const Key& KeyOf(int t, int i) const {
        return m_keys[static_cast<size_t>(SliceAt(t).firstKey + i)];
    }
    // The finger that choice c of slice t puts on its key i.
    int FingerOf(int t, int c, int i) const {
        const Slice& s = SliceAt(t);
        const int count = std::min(s.keyCount, 5);
        return m_choices[static_cast<size_t>(s.firstChoice + c)]
                        [static_cast<size_t>(std::min(i, count - 1))];
    }
    // Whether key k still sounds when slice t starts.
    bool HeldAt(int k, int t) const { return KeyAt(k).end > SliceAt(t).onset + kTogether; }

    // Slice t by itself: each finger on its key, the chord's own stretch and shape, the first
    // and last notes of a passage.
    double SliceCost(int t, int c) const {
        const Slice& s = SliceAt(t);
        double cost = s.keyCount > 1 ? ChordShapeCost(t, c) + ChordSpreadCost(t, c) : 0.0;
        if (s.startDir != 0) {
            const int f = FingerOf(t, c, 0);
            cost += kPassageStart * (s.startDir > 0 ? f - 1 : 5 - f);
        }
        if (s.endDir != 0) {
            const int f = FingerOf(t, c, 0);
            cost += kPassageEnd * (s.endDir > 0 ? 5 - f : f - 1);
        }
        if (s.keyCount == 1)
            cost += ScaleThumbCost(t, FingerOf(t, c, 0));
        for (int i = 0; i < s.keyCount; ++i) {
            cost += NoteCost(FingerOf(t, c, i), KeyOf(t, i), s.keyCount > 1);
            for (int j = i + 1; j < s.keyCount; ++j)
                cost +=
                    ChordPairCost(FingerOf(t, c, i), KeyOf(t, i), FingerOf(t, c, j), KeyOf(t, j));
        }
        return cost;
    }

    // A key held down with finger fh while slice t is played with choice c: the new keys must
    // be reachable while holding it, and its finger is not free.
    double HeldKeyCost(int fh, const Key& held, int t, int c) const {
        double cost = 0;
        for (int j = 0; j < KeyCount(t); ++j)
            cost += ChordPairCost(fh, held, FingerOf(t, c, j), KeyOf(t, j));
        return cost;
    }

    // The move from slice p (choice cp) to the next slice s (choice cs); keys of p still held
    // are priced by HeldKeyCost.
    double MoveCost(int p, int cp, int s, int cs) const {
        const Slice& sp = SliceAt(p);
        const Slice& ss = SliceAt(s);
        if (sp.keyCount == 1 && ss.keyCount == 1 && sp.end <= ss.onset + kTogether)
            return ss.moveWeight *
                   StepCost(FingerOf(p, cp, 0), KeyOf(p, 0), FingerOf(s, cs, 0), KeyOf(s, 0));
        double cost = 0, heldCost = 0;
        int pairs = 0;
        for (int i = 0; i < sp.keyCount; ++i) {
            if (HeldAt(sp.firstKey + i, s)) {
                heldCost += HeldKeyCost(FingerOf(p, cp, i), KeyOf(p, i), s, cs);
                continue;
            }
            for (int j = 0; j < ss.keyCount; ++j) {
                cost += StepCost(FingerOf(p, cp, i), KeyOf(p, i), FingerOf(s, cs, j), KeyOf(s, j));
                ++pairs;
            }
        }
        if (pairs > 1)
            cost /= pairs;
        return cost * ss.moveWeight + heldCost;
    }

    // Three single notes in a row: changes of hand position.
    double PositionCost(int a, int ca, int b, int cb, int c, int cc) const {
        if (KeyCount(a) != 1 || KeyCount(b) != 1 || KeyCount(c) != 1)
            return 0.0;
        return std::min(SliceAt(b).moveWeight, SliceAt(c).moveWeight) *
               TripleCost(FingerOf(a, ca, 0), KeyOf(a, 0), FingerOf(b, cb, 0), KeyOf(b, 0),
                          FingerOf(c, cc, 0), KeyOf(c, 0));
    }

private:
    void BuildSlices(const std::vector<FingerNote>& notes, int hand) {
        const int n = static_cast<int>(notes.size());
        const int dir = hand == FINGER_HAND_LEFT ? -1 : 1;
        // Notes in the order of onset; the slices of notes starting together (within a
        // millisecond of the slice's first note), each then in the order of the mirrored pitch:
        // slightly uneven onsets must not break a chord's order.
        m_noteKey.resize(static_cast<size_t>(n));
        const bool bAnyUnknown = std::any_of(notes.begin(), notes.end(), [](const FingerNote& x) {
            return x.keyFifths == FINGER_KEY_UNKNOWN;
        });
        const int inferred = bAnyUnknown ? InferKey(notes) : FINGER_KEY_UNKNOWN;
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return notes[static_cast<size_t>(a)].onset < notes[static_cast<size_t>(b)].onset;
        });
        for (size_t first = 0; first < order.size();) {
            const double onset = notes[static_cast<size_t>(order[first])].onset;
            size_t last = first + 1;
            while (last < order.size() &&
                   notes[static_cast<size_t>(order[last])].onset - onset < kTogether)
                ++last;
            std::stable_sort(order.begin() + static_cast<long>(first),
                             order.begin() + static_cast<long>(last), [&](int a, int b) {
                                 return notes[static_cast<size_t>(a)].pitch * dir <
                                        notes[static_cast<size_t>(b)].pitch * dir;
                             });
            Slice s;
            s.onset = onset;
            s.firstKey = static_cast<int>(m_keys.size());
            for (size_t k = first; k < last; ++k) {
                const int idx = order[k];
                const FingerNote& note = notes[static_cast<size_t>(idx)];
                const int pos = note.pitch * dir;
                const double end = note.onset + std::max(0.0, note.length);
                if (s.keyCount > 0 && m_keys.back().pos == pos) {
                    m_keys.back().end = std::max(m_keys.back().end, end);
                    if (m_keyFixed.back() == 0)
                        m_keyFixed.back() = note.finger;
                } else {
                    m_keys.push_back({pos, IsBlack(note.pitch), end});
                    const int fifths =
                        note.keyFifths != FINGER_KEY_UNKNOWN ? note.keyFifths : inferred;
                    if (fifths >= -7 && fifths <= 7) {
                        // Seven sharps or flats finger as the enharmonic five flats or sharps.
                        const int k = fifths == 7 ? -5 : (fifths == -7 ? 5 : fifths);
                        const auto& thumbs =
                            kScaleThumbs[static_cast<size_t>(k + 6)][hand == FINGER_HAND_LEFT];
                        const int pc = ((note.pitch % 12) + 12) % 12;
                        m_keys.back().keyKnown = true;
                        m_keys.back().scaleThumb = pc == thumbs[0] || pc == thumbs[1];
                    }
                    m_keyFixed.push_back(note.finger);
                    m_keySlice.push_back(static_cast<int>(m_slices.size()));
                    ++s.keyCount;
                }
                m_noteKey[static_cast<size_t>(idx)] = static_cast<int>(m_keys.size()) - 1;
            }
            m_slices.push_back(s);
            first = last;
        }
        for (int& f : m_keyFixed)
            if (f < 0 || f > 5)
                f = 0;
        for (Slice& s : m_slices)
            for (int i = 0; i < s.keyCount; ++i)
                s.end = std::max(s.end, m_keys[static_cast<size_t>(s.firstKey + i)].end);
    }

    void MarkBreaksAndPassages() {
        std::vector<Slice>& slices = m_slices;
        // A rest, or a note much longer than the ones before it, gives the hand time to move to
        // a new position: the move after it weighs less.
        for (size_t t = 1; t < slices.size(); ++t) {
            const double ioi = slices[t].onset - slices[t - 1].onset;
            const double gap = slices[t].onset - slices[t - 1].end;
            const double before = t >= 2 ? slices[t - 1].onset - slices[t - 2].onset : ioi;
            if ((gap >= kRestMin && gap >= 0.5 * ioi) ||
                (ioi >= kLongRatio * before && ioi >= kLongMin))
                slices[t].moveWeight = kBreakWeight;
        }
        auto posOf = [&](const Slice& s) { return m_keys[static_cast<size_t>(s.firstKey)].pos; };
        // A passage starts at the first slice and after every break; its first note takes the
        // finger that leaves the hand room in the direction the passage goes.
        for (size_t t = 0; t + 1 < slices.size(); ++t) {
            if (t > 0 && slices[t].moveWeight >= 1)
                continue;
            const Slice& a = slices[t];
            const Slice& b = slices[t + 1];
            if (a.keyCount != 1 || b.moveWeight < 1)
                continue;
            slices[t].startDir = posOf(b) > posOf(a) ? 1 : (posOf(b) < posOf(a) ? -1 : 0);
        }
        // Its last note takes the finger that ends the movement without another crossing.
        for (size_t t = 1; t < slices.size(); ++t) {
            if (t + 1 < slices.size() && slices[t + 1].moveWeight >= 1)
                continue;
            const Slice& a = slices[t - 1];
            const Slice& b = slices[t];
            if (b.keyCount != 1 || a.keyCount != 1 || b.moveWeight < 1)
                continue;
            slices[t].endDir = posOf(b) > posOf(a) ? 1 : (posOf(b) < posOf(a) ? -1 : 0);
        }
    }

    // In a scale run (a single note with single neighbours a step away), the thumb goes on the
    // notes the key gives it: on another note it costs kScaleThumb, and so does another finger on
    // one of those notes passed on the way (not at a turn of the run).
    double ScaleThumbCost(int t, int f) const {
        const Key& k = KeyOf(t, 0);
        if (!k.keyKnown)
            return 0.0;
        auto stepTo = [&](int u) {
            if (u < 0 || u >= SliceCount() || KeyCount(u) != 1)
                return 0;
            const int d = KeyOf(u, 0).pos - k.pos;
            return (d != 0 && std::abs(d) <= 2) ? (d > 0 ? 1 : -1) : 0;
        };
        const int before = stepTo(t - 1), after = stepTo(t + 1);
        if (before == 0 && after == 0)
            return 0.0;
        if (f == 1 && !k.scaleThumb)
            return kScaleThumb;
        if (f != 1 && k.scaleThumb && before != 0 && after != 0 && before != after)
            return kScaleThumb;
        return 0.0;
    }

    // How a hand spreads over the chords it plays most: an octave or a wider interval (up to a
    // tenth) with the thumb and the fifth finger; a triad in close position (a fifth or a sixth
    // wide) with the thumb and the fifth finger outside and the third finger inside, or the
    // second when a fourth lies above it: 1-3-5 and 5-3-1 in root position, 1-2-5 and 5-3-1 in
    // the first inversion, 1-3-5 and 5-2-1 in the second (right and left hand; the keys counted
    // from the thumb's side). Each finger off that spread costs kChordSpread.
    double ChordSpreadCost(int t, int c) const {
        const int count = KeyCount(t);
        const int span = KeyOf(t, count - 1).pos - KeyOf(t, 0).pos;
        int off = 0;
        if (count == 2 && span >= 12 && span <= 16) {
            off = (FingerOf(t, c, 0) != 1) + (FingerOf(t, c, 1) != 5);
        } else if (count == 3 && span >= 7 && span <= 9) {
            const int upper = KeyOf(t, 2).pos - KeyOf(t, 1).pos;
            const int inner = upper >= 5 ? 2 : 3;
            off =
                (FingerOf(t, c, 0) != 1) + (FingerOf(t, c, 1) != inner) + (FingerOf(t, c, 2) != 5);
        }
        return kChordSpread * off;
    }

    // How far a chord's keys lie from the fingers of a hand at rest (one finger per white key,
    // as over C D E F G), wherever the hand is placed best.
    double ChordShapeCost(int t, int c) const {
        static constexpr int kRest[6] = {0, 0, 2, 4, 5, 7};
        std::array<int, 5> offsets{};
        const int count = std::min(KeyCount(t), 5);
        for (int i = 0; i < count; ++i)
            offsets[static_cast<size_t>(i)] = KeyOf(t, i).pos - kRest[FingerOf(t, c, i)];
        // The median offset: a few keys, sorted by insertion.
        std::array<int, 5> sorted = offsets;
        for (int i = 1; i < count; ++i)
            for (int j = i;
                 j > 0 && sorted[static_cast<size_t>(j - 1)] > sorted[static_cast<size_t>(j)]; --j)
                std::swap(sorted[static_cast<size_t>(j - 1)], sorted[static_cast<size_t>(j)]);
        const int anchor = sorted[static_cast<size_t>(count / 2)];
        double cost = 0;
        for (int i = 0; i < count; ++i)
            cost += std::abs(offsets[static_cast<size_t>(i)] - anchor);
        return kChordShape * cost;
    }

    std::vector<Slice> m_slices;
    std::vector<Key> m_keys;
    std::vector<int> m_keyFixed; // fixed finger per key, 0 free
    std::vector<int> m_keySlice; // slice of each key
    std::vector<int> m_noteKey;  // key of each note given
    std::vector<Choice> m_choices;
};

// Keys held down from slices before the previous one: at most this many are followed (a hand
// holds no more; beyond them the ones released soonest are let go).
constexpr size_t kMaxHeldKeys = 4;

// The search: the cheapest fingering of the whole piece under the cost model, found exactly by
// dynamic programming over the slices. A state at slice t is the choice of slice t - 1, the
// choice of slice t, and the fingers of the keys from earlier slices still held down when
// slice t starts, so that a held finger is never used on another key before it is released.
// Returns the choice of every slice.
std::vector<int> SearchFingering(const HandCostModel& model) {
    const int nSlices = model.SliceCount();
    std::vector<int> best(static_cast<size_t>(nSlices), 0);
    if (nSlices == 0)
        return best;
    if (nSlices == 1) {
        double bestCost = std::numeric_limits<double>::infinity();
        for (int c = 0; c < model.ChoiceCount(0); ++c)
            if (const double v = model.SliceCost(0, c); v < bestCost) {
                bestCost = v;
                best[0] = c;
            }
        return best;
    }

    // The keys held down at slice t from slices before t - 1, and where each one's finger
    // comes from: the same key's place in the list of slice t - 1 (>= 0), or key i of slice
    // t - 2 (-1 - i).
    std::vector<std::vector<int>> held(static_cast<size_t>(nSlices));
    std::vector<std::vector<int>> source(static_cast<size_t>(nSlices));
    for (int t = 2; t < nSlices; ++t) {
        std::vector<std::pair<int, int>> found; // key, source
        const std::vector<int>& before = held[static_cast<size_t>(t - 1)];
        for (size_t h = 0; h < before.size(); ++h)
            if (model.HeldAt(before[h], t))
                found.emplace_back(before[h], static_cast<int>(h));
        const Slice& s2 = model.SliceAt(t - 2);
        for (int i = 0; i < s2.keyCount; ++i)
            if (model.HeldAt(s2.firstKey + i, t))
                found.emplace_back(s2.firstKey + i, -1 - i);
        if (found.size() > kMaxHeldKeys) {
            std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
                return model.KeyAt(a.first).end > model.KeyAt(b.first).end;
            });
            found.resize(kMaxHeldKeys);
        }
        for (const auto& [key, from] : found) {
            held[static_cast<size_t>(t)].push_back(key);
            source[static_cast<size_t>(t)].push_back(from);
        }
    }

    // The states of the slice being searched and of the one before it: the held fingers are
    // packed three bits per held key. Each state also leaves a trail entry (its two choices and
    // the trail entry of the state before it) for the walk back, in one flat list.
    struct State {
        uint32_t fingers;
        double cost;
        int nextInSlot; // the next state with the same two choices, -1 none
        int trail;      // its entry in the trail
        uint8_t prevChoice;
        uint8_t choice;
    };
    struct Trail {
        int back; // the trail entry of the state before it, -1 none
        uint8_t prevChoice;
        uint8_t choice;
    };
    std::vector<Trail> trail;
    trail.reserve(static_cast<size_t>(nSlices) * 25);
    std::vector<State> from, to;
    for (int a = 0; a < model.ChoiceCount(0); ++a)
        for (int b = 0; b < model.ChoiceCount(1); ++b) {
            from.push_back(
                {0, model.SliceCost(0, a) + model.SliceCost(1, b) + model.MoveCost(0, a, 1, b), -1,
                 static_cast<int>(trail.size()), static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
            trail.push_back({-1, static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
        }
    // The first state of slice t for each pair (choice of t - 1, choice of t); the states of
    // one pair, differing in their held fingers, are chained.
    std::vector<int> slotHead;
    std::vector<double> pairCost; // the slice's own cost and the move into it, per pair
    const std::vector<State> noStates;
    for (int t = 2; t < nSlices; ++t) {
        const int nB = model.ChoiceCount(t - 1);
        const int nC = model.ChoiceCount(t);
        slotHead.assign(static_cast<size_t>(nB * nC), -1);
        pairCost.resize(static_cast<size_t>(nB * nC));
        for (int c = 0; c < nC; ++c) {
            const double own = model.SliceCost(t, c);
            for (int b = 0; b < nB; ++b)
                pairCost[static_cast<size_t>(b * nC + c)] = own + model.MoveCost(t - 1, b, t, c);
        }
        to.clear();
        const std::vector<int>& heldKeys = held[static_cast<size_t>(t)];
        const std::vector<int>& heldFrom = source[static_cast<size_t>(t)];
        if (heldKeys.empty()) {
            // Nothing older is held: one state per pair of choices, found by its place.
            to.assign(static_cast<size_t>(nB * nC),
                      {0, std::numeric_limits<double>::infinity(), -1, -1, 0, 0});
            for (const State& s : from)
                for (int c = 0; c < nC; ++c) {
                    const size_t slot = static_cast<size_t>(s.choice * nC + c);
                    const double v = s.cost + pairCost[slot] +
                                     model.PositionCost(t - 2, s.prevChoice, t - 1, s.choice, t, c);
                    if (v < to[slot].cost)
                        to[slot] = {0, v, -1, s.trail, s.choice, static_cast<uint8_t>(c)};
                }
            to.erase(
                std::remove_if(to.begin(), to.end(), [](const State& x) { return x.trail < 0; }),
                to.end());
        }
        for (const State& s : heldKeys.empty() ? noStates : from) {
            // The fingers of the keys held at t, from the state's own held keys and the keys of
            // slice t - 2 played by its choice.
            uint32_t fingers = 0;
            std::array<int, kMaxHeldKeys> heldFinger{};
            for (size_t h = 0; h < heldKeys.size(); ++h) {
                const int f = heldFrom[h] >= 0
                                  ? static_cast<int>((s.fingers >> (3 * heldFrom[h])) & 7)
                                  : model.FingerOf(t - 2, s.prevChoice, -1 - heldFrom[h]);
                heldFinger[h] = f;
                fingers |= static_cast<uint32_t>(f) << (3 * h);
            }
            for (int c = 0; c < nC; ++c) {
                const size_t slot = static_cast<size_t>(s.choice * nC + c);
                double v = s.cost + pairCost[slot] +
                           model.PositionCost(t - 2, s.prevChoice, t - 1, s.choice, t, c);
                for (size_t h = 0; h < heldKeys.size(); ++h)
                    v += model.HeldKeyCost(heldFinger[h], model.KeyAt(heldKeys[h]), t, c);
                int same = slotHead[slot];
                while (same >= 0 && to[static_cast<size_t>(same)].fingers != fingers)
                    same = to[static_cast<size_t>(same)].nextInSlot;
                if (same < 0) {
                    to.push_back(
                        {fingers, v, slotHead[slot], s.trail, s.choice, static_cast<uint8_t>(c)});
                    slotHead[slot] = static_cast<int>(to.size()) - 1;
                } else if (v < to[static_cast<size_t>(same)].cost) {
                    to[static_cast<size_t>(same)].cost = v;
                    to[static_cast<size_t>(same)].trail = s.trail; // the better state before
                }
            }
        }
        // Trail entries for the new states; their trail field held the state before.
        for (State& s : to) {
            trail.push_back({s.trail, s.prevChoice, s.choice});
            s.trail = static_cast<int>(trail.size()) - 1;
        }
        std::swap(from, to);
    }

    // Walk back from the cheapest final state.
    const auto last = std::min_element(
        from.begin(), from.end(), [](const State& a, const State& b) { return a.cost < b.cost; });
    int k = last->trail;
    for (int t = nSlices - 1; t >= 1; --t) {
        const Trail& e = trail[static_cast<size_t>(k)];
        best[static_cast<size_t>(t)] = e.choice;
        best[static_cast<size_t>(t - 1)] = e.prevChoice;
        k = e.back;
    }
    return best;
}

// Finds the cheapest fingering that keeps the set fingers, writes it into the free notes and
// returns how many it fingered.
int Solve(std::vector<FingerNote>& notes, int hand) {
    const HandCostModel model(notes, hand);
    const std::vector<int> best = SearchFingering(model);
    int fingered = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        FingerNote& note = notes[i];
        if (note.finger >= 1 && note.finger <= 5)
            continue;
        const int k = model.NoteKey(static_cast<int>(i));
        const int t = model.KeySlice(k);
        note.finger = static_cast<uint8_t>(
            model.FingerOf(t, best[static_cast<size_t>(t)], model.KeyIndexInSlice(k)));
        ++fingered;
    }
    return fingered;
}

} // namespace

int SuggestFingering(std::vector<FingerNote>& notes, int hand) {
    return Solve(notes, hand);
}
