/*
 * Gives a hand to every note that has none, one chord at a time in order of onset. Notes with the
 * same onset form a chord sorted by pitch; each cut into a lower left part and an upper right part
 * is scored by HandCost against each hand's moving centre and the notes that hand still holds
 * (Held), and the cheapest cut wins. Held is released up to each onset before scoring and filled
 * with the chord's notes afterwards; the centres then move halfway towards the notes each hand
 * took.
 */
#include "import/HandSplit.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <queue>
#include <vector>

namespace {

constexpr double kReachCost = 1000; // per semitone beyond the reach, per note beyond five
constexpr double kHeldCost = 20;    // the same, counting notes the hand still holds
constexpr double kMinDistance = 5;  // the hands' positions stay this far apart

// The notes one hand still holds: how many of each key, and when they end (soonest first).
struct Held {
    std::array<int32_t, 128> count{};
    int32_t total = 0;
    std::priority_queue<std::pair<int64_t, int32_t>, std::vector<std::pair<int64_t, int32_t>>,
                        std::greater<>>
        ends;
    // Add leaves these unchanged; they are recomputed only by ReleaseUntil, which runs before
    // every chord is scored.
    int32_t lo = 0, hi = 0; // lowest and highest key held, when total > 0

    void Add(int64_t end, int32_t pitch) {
        ends.push({end, pitch});
        ++count[static_cast<size_t>(pitch)];
        ++total;
    }
    void ReleaseUntil(int64_t time) {
        // A note ending exactly at the new onset is released, so legato notes do not count as
        // held.
        while (!ends.empty() && ends.top().first <= time) {
            --count[static_cast<size_t>(ends.top().second)];
            --total;
            ends.pop();
        }
        lo = 0;
        // With nothing held the scans end at lo 127 and hi 0; callers read them only when total >
        // 0.
        while (lo < 127 && count[static_cast<size_t>(lo)] == 0) {
            ++lo;
        }
        hi = 127;
        while (hi > 0 && count[static_cast<size_t>(hi)] == 0) {
            --hi;
        }
    }
};

// The chord is sorted by pitch, so front and back are its lowest and highest keys. An empty part
// costs 0, so giving the whole chord to one hand costs only that hand. For example, {48, 64} spans
// 16, two beyond HAND_REACH, adding 2000.
double HandCost(std::span<const int32_t> chord, const Held& held, double centre) {
    if (chord.empty()) {
        return 0;
    }
    double cost = 0;
    for (int32_t p : chord) {
        cost += std::abs(p - centre);
    }
    const int32_t lo = chord.front(), hi = chord.back();
    cost += kReachCost * std::max(0, hi - lo - HAND_REACH);
    cost += kReachCost * std::max<double>(0, static_cast<double>(chord.size()) - 5);
    if (held.total > 0) {
        // Held notes widen the span: held.lo 40 with a chord reaching 60 is 6 beyond the reach,
        // adding 120.
        cost += kHeldCost * std::max(0, std::max(hi, held.hi) - std::min(lo, held.lo) - HAND_REACH);
        cost += kHeldCost * std::max<double>(0, static_cast<double>(chord.size()) + held.total - 5);
    }
    return cost;
}

double Mean(std::span<const int32_t> chord) {
    double sum = 0;
    for (int32_t p : chord) {
        sum += p;
    }
    // Called only with a non-empty part, so the division is never by zero.
    return sum / static_cast<double>(chord.size());
}

} // namespace

int32_t SplitHands(std::span<ScoreNote> notes) {
    std::vector<size_t> order;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].hand == HAND_UNKNOWN) {
            order.push_back(i);
        }
    }
    // Sorting by onset and then pitch makes each chord contiguous and ascending, which the cut
    // into its lowest k notes relies on.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return notes[a].onset != notes[b].onset ? notes[a].onset < notes[b].onset
                                                : notes[a].pitch < notes[b].pitch;
    });
    double centre[2] = {67, 48}; // right, left: around G4 and C3 to begin with
    Held held[2];
    std::vector<int32_t> chord;
    for (size_t first = 0; first < order.size();) {
        const int64_t onset = notes[order[first]].onset;
        size_t last = first;
        chord.clear();
        while (last < order.size() && notes[order[last]].onset == onset) {
            chord.push_back(notes[order[last++]].pitch);
        }
        for (Held& h : held) {
            h.ReleaseUntil(onset);
        }
        // The lowest k notes to the left hand, the rest to the right.
        size_t best = 0;
        double bestCost = 1e300;
        // The strict comparison keeps the smallest k on ties. A lone 57 with centres 67 and 48
        // costs 10 on the right and 9 on the left, so it goes left.
        for (size_t k = 0; k <= chord.size(); ++k) {
            const std::span<const int32_t> left(chord.data(), k);
            const std::span<const int32_t> right(chord.data() + k, chord.size() - k);
            const double cost = HandCost(left, held[HAND_LEFT], centre[HAND_LEFT]) +
                                HandCost(right, held[HAND_RIGHT], centre[HAND_RIGHT]);
            if (cost < bestCost) {
                bestCost = cost;
                best = k;
            }
        }
        for (size_t k = 0; k < chord.size(); ++k) {
            ScoreNote& note = notes[order[first + k]];
            note.hand = k < best ? HAND_LEFT : HAND_RIGHT;
            // Pitches outside 0-127 still get a hand but are not held, keeping the count index in
            // range.
            if (note.pitch >= 0 && note.pitch < 128) {
                held[note.hand].Add(note.onset + note.length, note.pitch);
            }
        }
        if (best > 0) {
            // Halfway: a left centre of 48 and a left part averaging 40 give 44.
            centre[HAND_LEFT] = (centre[HAND_LEFT] + Mean({chord.data(), best})) / 2;
        }
        if (best < chord.size()) {
            centre[HAND_RIGHT] =
                (centre[HAND_RIGHT] + Mean({chord.data() + best, chord.size() - best})) / 2;
        }
        // Centres that come closer than 5 are spread about their midpoint: right 60 and left 58
        // become 61.5 and 56.5.
        if (centre[HAND_RIGHT] - centre[HAND_LEFT] < kMinDistance) {
            const double mid = (centre[HAND_RIGHT] + centre[HAND_LEFT]) / 2;
            centre[HAND_RIGHT] = mid + kMinDistance / 2;
            centre[HAND_LEFT] = mid - kMinDistance / 2;
        }
        first = last;
    }
    // The count is of the notes that had no hand, all of which now have one.
    return static_cast<int32_t>(order.size());
}
