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

bool IsBlack(int pitch) {
    const int pc = ((pitch % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// One key of a slice: the pitch mirrored for the left hand (so that the finger numbers always
// grow with it), and whether it is a black key.
struct Key {
    int pos = 0;        // pitch, or minus pitch for the left hand
    bool black = false; // black key
    double end = 0;     // when the last note on this key ends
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

} // namespace

namespace {

// Finds the cheapest fingering that keeps the set fingers, writes it into the free notes and
// returns how many it fingered.
int Solve(std::vector<FingerNote>& notes, int hand) {
    const int n = static_cast<int>(notes.size());
    if (n == 0)
        return 0;
    const int dir = hand == FINGER_HAND_LEFT ? -1 : 1;

    // Notes in the order of onset, then of the mirrored pitch.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const FingerNote& x = notes[static_cast<size_t>(a)];
        const FingerNote& y = notes[static_cast<size_t>(b)];
        if (x.onset != y.onset)
            return x.onset < y.onset;
        return x.pitch * dir < y.pitch * dir;
    });

    // Slices of notes starting together (within a millisecond), with one key per pitch.
    constexpr double kTogether = 1.0;
    std::vector<Slice> slices;
    std::vector<Key> keys;
    std::vector<int> noteKey(static_cast<size_t>(n));
    std::vector<int> keyFixed; // fixed finger per key, 0 free
    for (int idx : order) {
        const FingerNote& note = notes[static_cast<size_t>(idx)];
        if (slices.empty() || note.onset - slices.back().onset >= kTogether) {
            Slice s;
            s.onset = note.onset;
            s.firstKey = static_cast<int>(keys.size());
            slices.push_back(s);
        }
        Slice& s = slices.back();
        const int pos = note.pitch * dir;
        const double end = note.onset + std::max(0.0, note.length);
        if (s.keyCount > 0 && keys.back().pos == pos) {
            keys.back().end = std::max(keys.back().end, end);
            if (keyFixed.back() == 0)
                keyFixed.back() = note.finger;
        } else {
            keys.push_back({pos, IsBlack(note.pitch), end});
            keyFixed.push_back(note.finger);
            ++s.keyCount;
        }
        noteKey[static_cast<size_t>(idx)] = static_cast<int>(keys.size()) - 1;
    }
    for (int& f : keyFixed)
        if (f < 0 || f > 5)
            f = 0;

    // A rest, or a note much longer than the ones before it, gives the hand time to move to a
    // new position: the move after it weighs less.
    for (Slice& s : slices)
        for (int i = 0; i < s.keyCount; ++i)
            s.end = std::max(s.end, keys[static_cast<size_t>(s.firstKey + i)].end);
    for (size_t t = 1; t < slices.size(); ++t) {
        const double ioi = slices[t].onset - slices[t - 1].onset;
        const double gap = slices[t].onset - slices[t - 1].end;
        const double before = t >= 2 ? slices[t - 1].onset - slices[t - 2].onset : ioi;
        if ((gap >= kRestMin && gap >= 0.5 * ioi) ||
            (ioi >= kLongRatio * before && ioi >= kLongMin))
            slices[t].moveWeight = kBreakWeight;
    }

    // A passage starts at the first slice and after every break; its first note takes the finger
    // that leaves the hand room in the direction the passage goes.
    for (size_t t = 0; t + 1 < slices.size(); ++t) {
        if (t > 0 && slices[t].moveWeight >= 1)
            continue;
        const Slice& a = slices[t];
        const Slice& b = slices[t + 1];
        if (a.keyCount != 1 || b.moveWeight < 1)
            continue;
        const int from = keys[static_cast<size_t>(a.firstKey)].pos;
        const int to = keys[static_cast<size_t>(b.firstKey)].pos;
        slices[t].startDir = to > from ? 1 : (to < from ? -1 : 0);
    }

    // Its last note takes the finger that ends the movement without another crossing.
    for (size_t t = 1; t < slices.size(); ++t) {
        if (t + 1 < slices.size() && slices[t + 1].moveWeight >= 1)
            continue;
        const Slice& a = slices[t - 1];
        const Slice& b = slices[t];
        if (b.keyCount != 1 || a.keyCount != 1 || b.moveWeight < 1)
            continue;
        const int from = keys[static_cast<size_t>(a.firstKey)].pos;
        const int to = keys[static_cast<size_t>(b.firstKey)].pos;
        slices[t].endDir = to > from ? 1 : (to < from ? -1 : 0);
    }

    std::vector<Choice> choices;
    for (Slice& s : slices) {
        s.firstChoice = static_cast<int>(choices.size());
        std::vector<int> fixed(keyFixed.begin() + s.firstKey,
                               keyFixed.begin() + s.firstKey + s.keyCount);
        AddChoices(fixed, choices);
        s.choiceCount = static_cast<int>(choices.size()) - s.firstChoice;
    }
    const int slices_n = static_cast<int>(slices.size());

    auto keyOf = [&](const Slice& s, int i) -> const Key& {
        return keys[static_cast<size_t>(s.firstKey + i)];
    };
    auto fingerOf = [&](const Slice& s, int c, int i) -> int {
        const int count = std::min(s.keyCount, 5);
        return choices[static_cast<size_t>(s.firstChoice + c)]
                      [static_cast<size_t>(std::min(i, count - 1))];
    };

    // How far a chord's keys lie from the fingers of a hand at rest (one finger per white key,
    // as over C D E F G), wherever the hand is placed best.
    auto chordShapeCost = [&](const Slice& s, int c) {
        static constexpr int kRest[6] = {0, 0, 2, 4, 5, 7};
        std::array<int, 5> offsets{};
        const int count = std::min(s.keyCount, 5);
        for (int i = 0; i < count; ++i)
            offsets[static_cast<size_t>(i)] = keyOf(s, i).pos - kRest[fingerOf(s, c, i)];
        // The median offset: only it needs its place, not the whole order.
        std::array<int, 5> sorted = offsets;
        std::nth_element(sorted.begin(), sorted.begin() + count / 2, sorted.begin() + count);
        const int anchor = sorted[static_cast<size_t>(count / 2)];
        double cost = 0;
        for (int i = 0; i < count; ++i)
            cost += std::abs(offsets[static_cast<size_t>(i)] - anchor);
        return kChordShape * cost;
    };

    // Cost of a slice by itself: each finger on its key and the chord's own stretch.
    auto sliceCost = [&](const Slice& s, int c) {
        double cost = s.keyCount > 1 ? chordShapeCost(s, c) : 0.0;
        if (s.startDir != 0) {
            const int f = fingerOf(s, c, 0);
            cost += kPassageStart * (s.startDir > 0 ? f - 1 : 5 - f);
        }
        if (s.endDir != 0) {
            const int f = fingerOf(s, c, 0);
            cost += kPassageEnd * (s.endDir > 0 ? 5 - f : f - 1);
        }
        for (int i = 0; i < s.keyCount; ++i) {
            cost += NoteCost(fingerOf(s, c, i), keyOf(s, i), s.keyCount > 1);
            for (int j = i + 1; j < s.keyCount; ++j)
                cost +=
                    ChordPairCost(fingerOf(s, c, i), keyOf(s, i), fingerOf(s, c, j), keyOf(s, j));
        }
        return cost;
    };

    // Keys of slice p still held when slice s starts: they keep their fingers, and the new keys
    // must be reachable while holding them.
    auto holdCost = [&](const Slice& p, int cp, const Slice& s, int cs) {
        double cost = 0;
        for (int i = 0; i < p.keyCount; ++i) {
            const Key& held = keyOf(p, i);
            if (held.end <= s.onset + kTogether)
                continue;
            for (int j = 0; j < s.keyCount; ++j)
                cost += ChordPairCost(fingerOf(p, cp, i), held, fingerOf(s, cs, j), keyOf(s, j));
        }
        return cost;
    };

    // Cost of moving from slice p to slice s.
    auto stepCost = [&](const Slice& p, int cp, const Slice& s, int cs) {
        if (p.keyCount == 1 && s.keyCount == 1 && p.end <= s.onset + kTogether)
            return s.moveWeight *
                   StepCost(fingerOf(p, cp, 0), keyOf(p, 0), fingerOf(s, cs, 0), keyOf(s, 0));
        double cost = 0;
        int pairs = 0;
        for (int i = 0; i < p.keyCount; ++i) {
            if (keyOf(p, i).end > s.onset + kTogether)
                continue; // held: counted by holdCost
            for (int j = 0; j < s.keyCount; ++j) {
                cost += StepCost(fingerOf(p, cp, i), keyOf(p, i), fingerOf(s, cs, j), keyOf(s, j));
                ++pairs;
            }
        }
        if (pairs > 1)
            cost /= pairs;
        cost *= s.moveWeight;
        return p.end > s.onset + kTogether ? cost + holdCost(p, cp, s, cs) : cost;
    };

    auto tripleCost = [&](const Slice& a, int ca, const Slice& b, int cb, const Slice& c, int cc) {
        double cost = a.end > c.onset + kTogether ? holdCost(a, ca, c, cc) : 0.0;
        if (a.keyCount == 1 && b.keyCount == 1 && c.keyCount == 1)
            cost += std::min(b.moveWeight, c.moveWeight) *
                    TripleCost(fingerOf(a, ca, 0), keyOf(a, 0), fingerOf(b, cb, 0), keyOf(b, 0),
                               fingerOf(c, cc, 0), keyOf(c, 0));
        return cost;
    };

    // Dynamic programming over the slices; the state is the choice of the last two slices.
    std::vector<double> prev, cur;
    // Back pointers: for slice t and state (b, c), the best choice of slice t - 2.
    std::vector<uint8_t> back;
    std::vector<size_t> backStart(static_cast<size_t>(slices_n), 0);
    size_t backSize = 0;
    for (int t = 2; t < slices_n; ++t)
        backSize += static_cast<size_t>(slices[static_cast<size_t>(t - 1)].choiceCount *
                                        slices[static_cast<size_t>(t)].choiceCount);
    back.reserve(backSize);
    const Slice& s0 = slices[0];
    prev.resize(static_cast<size_t>(s0.choiceCount));
    for (int c = 0; c < s0.choiceCount; ++c)
        prev[static_cast<size_t>(c)] = sliceCost(s0, c);
    std::vector<int> best(static_cast<size_t>(slices_n));
    if (slices_n == 1) {
        best[0] = static_cast<int>(std::min_element(prev.begin(), prev.end()) - prev.begin());
    } else {
        // State after slice 1: (choice of slice 0, choice of slice 1).
        const Slice& s1 = slices[1];
        cur.assign(static_cast<size_t>(s0.choiceCount * s1.choiceCount), 0);
        for (int a = 0; a < s0.choiceCount; ++a)
            for (int b = 0; b < s1.choiceCount; ++b)
                cur[static_cast<size_t>(a * s1.choiceCount + b)] =
                    prev[static_cast<size_t>(a)] + sliceCost(s1, b) + stepCost(s0, a, s1, b);
        std::swap(prev, cur);
        for (int t = 2; t < slices_n; ++t) {
            const Slice& sa = slices[static_cast<size_t>(t - 2)];
            const Slice& sb = slices[static_cast<size_t>(t - 1)];
            const Slice& sc = slices[static_cast<size_t>(t)];
            cur.assign(static_cast<size_t>(sb.choiceCount * sc.choiceCount),
                       std::numeric_limits<double>::infinity());
            backStart[static_cast<size_t>(t)] = back.size();
            back.resize(back.size() + cur.size());
            uint8_t* bp = back.data() + backStart[static_cast<size_t>(t)];
            for (int c = 0; c < sc.choiceCount; ++c) {
                const double own = sliceCost(sc, c);
                for (int b = 0; b < sb.choiceCount; ++b) {
                    const double step = own + stepCost(sb, b, sc, c);
                    double bestCost = std::numeric_limits<double>::infinity();
                    int bestA = 0;
                    for (int a = 0; a < sa.choiceCount; ++a) {
                        const double v = prev[static_cast<size_t>(a * sb.choiceCount + b)] +
                                         tripleCost(sa, a, sb, b, sc, c);
                        if (v < bestCost) {
                            bestCost = v;
                            bestA = a;
                        }
                    }
                    cur[static_cast<size_t>(b * sc.choiceCount + c)] = bestCost + step;
                    bp[static_cast<size_t>(b * sc.choiceCount + c)] = static_cast<uint8_t>(bestA);
                }
            }
            std::swap(prev, cur);
        }
        // Walk back from the cheapest final state.
        const Slice& last = slices[static_cast<size_t>(slices_n - 1)];
        const size_t end =
            static_cast<size_t>(std::min_element(prev.begin(), prev.end()) - prev.begin());
        best[static_cast<size_t>(slices_n - 1)] = static_cast<int>(end) % last.choiceCount;
        best[static_cast<size_t>(slices_n - 2)] = static_cast<int>(end) / last.choiceCount;
        for (int t = slices_n - 1; t >= 2; --t) {
            const Slice& sc = slices[static_cast<size_t>(t)];
            const size_t state = static_cast<size_t>(
                best[static_cast<size_t>(t - 1)] * sc.choiceCount + best[static_cast<size_t>(t)]);
            best[static_cast<size_t>(t - 2)] = back[backStart[static_cast<size_t>(t)] + state];
        }
    }

    // Hand out the fingers.
    std::vector<int> keySlice(keys.size());
    std::vector<int> keyIndex(keys.size());
    for (int t = 0; t < slices_n; ++t)
        for (int i = 0; i < slices[static_cast<size_t>(t)].keyCount; ++i) {
            keySlice[static_cast<size_t>(slices[static_cast<size_t>(t)].firstKey + i)] = t;
            keyIndex[static_cast<size_t>(slices[static_cast<size_t>(t)].firstKey + i)] = i;
        }
    int fingered = 0;
    for (int i = 0; i < n; ++i) {
        FingerNote& note = notes[static_cast<size_t>(i)];
        if (note.finger >= 1 && note.finger <= 5)
            continue;
        const int k = noteKey[static_cast<size_t>(i)];
        const int t = keySlice[static_cast<size_t>(k)];
        note.finger = static_cast<uint8_t>(fingerOf(slices[static_cast<size_t>(t)],
                                                    best[static_cast<size_t>(t)],
                                                    keyIndex[static_cast<size_t>(k)]));
        ++fingered;
    }
    return fingered;
}

} // namespace

int SuggestFingering(std::vector<FingerNote>& notes, int hand) {
    return Solve(notes, hand);
}
