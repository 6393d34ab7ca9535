#include "playback/PracticeJudge.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "song/ByteReader.h"

namespace {

// The compiler writes variable-length quantities of up to five bytes.
constexpr int STREAM_VARLEN_BYTES = 5;
// The velocity of a full strike in the compiled stream; softer ones continue a tie or glide.
constexpr uint8_t FULL_STRIKE_VELOCITY = 0x7F;
constexpr int32_t NORMAL_RATE = 480;

// The run's clock over the compiled stream: stream ticks counted at the rate that plays them
// (a half-speed section takes each tick twice as long), turned into microseconds as the
// sequencer's millisecond arithmetic does: a quarter note of 60000 / tempo whole milliseconds,
// the practice speed scaling the rate.
class RunClock {
public:
    RunClock(int32_t nQuarterMs, int32_t nSpeed) : m_nQuarterMs(nQuarterMs), m_nSpeed(nSpeed) {}
    void Advance(uint32_t uTicks) { m_nWeighted += int64_t{uTicks} * (NORMAL_RATE / m_nRate); }
    void SetRate(int32_t nRate) { m_nRate = nRate; }
    int64_t NowUs() const {
        return m_nWeighted * m_nQuarterMs * 100'000 / (int64_t{NORMAL_RATE} * m_nSpeed);
    }

private:
    int64_t m_nWeighted = 0; // stream ticks at the normal rate
    int32_t m_nRate = NORMAL_RATE;
    int32_t m_nQuarterMs;
    int32_t m_nSpeed;
};

// The number a measure marker carries: a tag byte, then a variable-length quantity.
int32_t MarkerNumber(std::span<const uint8_t> data) {
    uint32_t uNumber = 0;
    for (size_t i = 1; i < data.size() && i < 6; ++i) {
        uNumber = (uNumber << 7) | (data[i] & 0x7F);
        if (!(data[i] & 0x80))
            break;
    }
    return static_cast<int32_t>(std::min<uint32_t>(uNumber, INT32_MAX));
}

} // namespace

PracticeSong CollectPracticeNotes(CSong& song, uint32_t uHands, int32_t nTempo,
                                  int32_t nSpeedPercent, int32_t nOctaveShift) {
    PracticeSong out;
    if (nTempo <= 0 || 60000 / nTempo <= 0)
        return out;
    const int32_t nSpeed = std::clamp(nSpeedPercent, CSequencer::kMinSpeed, CSequencer::kMaxSpeed);
    const std::vector<uint8_t> stream = CompileStream(song);
    RunClock clock(60000 / nTempo, nSpeed);

    CByteReader in(stream);
    uint8_t byStatus = 0;
    int32_t nMeasure = 0;
    uint8_t byHand = 0, byFinger = 0; // of the key display record before each note
    bool bNoteSinceMarker = false;
    while (!in.AtEnd()) {
        uint32_t uDelta;
        uint8_t b;
        const bool bFirst = in.Left() == stream.size();
        if (!in.VarLen(uDelta, STREAM_VARLEN_BYTES) || !in.Byte(b))
            break;
        // A run from the start begins at the first measure marker at once, as the sequencer
        // takes the time before it as passed: the clock starts there.
        if (!bFirst)
            clock.Advance(uDelta);
        if (b == 0xFF || b == 0xF0) {
            uint8_t byType = 0;
            uint32_t uLen;
            std::span<const uint8_t> data;
            if ((b == 0xFF && !in.Byte(byType)) || !in.VarLen(uLen, STREAM_VARLEN_BYTES) ||
                !in.Take(uLen, data))
                break;
            if (b == 0xF0) {
                if (data.size() >= 6 && data[0] == KEY_RECORD_TAG) {
                    byHand = data[4];
                    byFinger = data[5];
                }
            } else if (byType == 0x06 && data.size() >= 2) {
                nMeasure = MarkerNumber(data);
                if (out.measures.empty() || out.measures.back().measure != nMeasure) {
                    out.measures.push_back({clock.NowUs(), nMeasure});
                    bNoteSinceMarker = false;
                }
            } else if (byType == 0x07 && !data.empty() && (data[0] == 0xA0 || data[0] == 0xA1)) {
                clock.SetRate(data[0] == 0xA1 ? NORMAL_RATE / 2 : NORMAL_RATE);
            } else if (byType == 0x2F) {
                break;
            }
            continue;
        }
        if (b & 0x80) {
            byStatus = b;
            if (!in.Byte(b))
                break;
        }
        const uint8_t byKind = byStatus & 0xF0;
        if (byStatus == 0 || byKind == 0xC0 || byKind == 0xD0)
            continue;
        uint8_t byVelocity;
        if (!in.Byte(byVelocity))
            break;
        bNoteSinceMarker = bNoteSinceMarker || byKind == 0x90;
        if (byKind != 0x90 || byVelocity != FULL_STRIKE_VELOCITY || byHand > 1 ||
            !(uHands & (1u << byHand)))
            continue;
        out.notes.push_back({clock.NowUs(), b + 12 * nOctaveShift, nMeasure, byHand, byFinger});
    }
    // The stream's final marker follows the last note and only closes the stream; a measure
    // without notes has no marker of its own.
    if (!bNoteSinceMarker && !out.measures.empty())
        out.measures.pop_back();
    return out;
}

double JudgeCounts::MeanOffsetMs() const {
    return matched > 0 ? static_cast<double>(offsetSumUs) / matched / 1000.0 : 0.0;
}

double JudgeCounts::Accuracy() const {
    const int32_t nAll = Practised() + wrong;
    return nAll > 0 ? 100.0 * correct / nAll : 0.0;
}

JudgeResult JudgePerformance(const PracticeSong& song, std::span<const PlayedNote> played,
                             JudgeMode mode) {
    JudgeResult result;
    const size_t uNotes = song.notes.size();
    result.notes.resize(uNotes);

    // The learner's note-ons by pitch and time: order[k] is an index into played.
    std::vector<int32_t> order(played.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        if (played[a].pitch != played[b].pitch)
            return played[a].pitch < played[b].pitch;
        return played[a].timeUs < played[b].timeUs;
    });
    std::vector<bool> taken(played.size(), false);

    // The practised key-downs by pitch and time, for the neighbours that cut a window.
    std::vector<int32_t> byPitch(uNotes);
    std::iota(byPitch.begin(), byPitch.end(), 0);
    std::stable_sort(byPitch.begin(), byPitch.end(), [&](int32_t a, int32_t b) {
        if (song.notes[a].pitch != song.notes[b].pitch)
            return song.notes[a].pitch < song.notes[b].pitch;
        return song.notes[a].timeUs < song.notes[b].timeUs;
    });
    std::vector<int64_t> lo(uNotes), hi(uNotes);
    for (size_t k = 0; k < uNotes; ++k) {
        const PracticeNote& n = song.notes[byPitch[k]];
        int64_t nBefore = kJudgeWindowUs, nAfter = kJudgeWindowUs;
        if (k > 0 && song.notes[byPitch[k - 1]].pitch == n.pitch)
            nBefore = std::min(nBefore, (n.timeUs - song.notes[byPitch[k - 1]].timeUs) / 2);
        if (k + 1 < uNotes && song.notes[byPitch[k + 1]].pitch == n.pitch)
            nAfter = std::min(nAfter, (song.notes[byPitch[k + 1]].timeUs - n.timeUs) / 2);
        lo[byPitch[k]] = n.timeUs - nBefore;
        hi[byPitch[k]] = n.timeUs + nAfter;
    }

    // In time order, each key-down takes the nearest unmatched note-on of its pitch in its window.
    const auto firstAt = [&](int32_t nPitch, int64_t nTime) {
        return std::lower_bound(order.begin(), order.end(), std::pair{nPitch, nTime},
                                [&](int32_t i, const std::pair<int32_t, int64_t>& key) {
                                    if (played[i].pitch != key.first)
                                        return played[i].pitch < key.first;
                                    return played[i].timeUs < key.second;
                                });
    };
    for (size_t i = 0; i < uNotes; ++i) {
        const PracticeNote& n = song.notes[i];
        int32_t nBest = -1;
        int64_t nBestDistance = 0;
        for (auto it = firstAt(n.pitch, lo[i]); it != order.end(); ++it) {
            const PlayedNote& p = played[*it];
            if (p.pitch != n.pitch || p.timeUs > hi[i])
                break;
            if (taken[*it])
                continue;
            const int64_t nDistance = std::abs(p.timeUs - n.timeUs);
            if (nBest < 0 || nDistance < nBestDistance) {
                nBest = *it;
                nBestDistance = nDistance;
            } else {
                break; // later note-ons are only further away
            }
        }
        NoteJudgement& j = result.notes[i];
        if (nBest < 0)
            continue;
        taken[nBest] = true;
        j.played = nBest;
        if (mode == JudgeMode::Wait) {
            j.verdict = Verdict::Correct;
            continue;
        }
        j.offsetUs = played[nBest].timeUs - n.timeUs;
        j.verdict = std::abs(j.offsetUs) <= kJudgeCorrectUs
                        ? Verdict::Correct
                        : (j.offsetUs < 0 ? Verdict::Early : Verdict::Late);
    }
    for (size_t i = 0; i < played.size(); ++i) {
        if (!taken[i])
            result.wrong.push_back(static_cast<int32_t>(i));
    }

    // The counts of each measure, in the order the measures play.
    std::vector<JudgeCounts> counts(song.measures.size());
    for (size_t m = 0; m < counts.size(); ++m)
        counts[m].measure = song.measures[m].measure;
    std::vector<bool> used(counts.size(), false);
    const auto slotOfMeasure = [&](int32_t nMeasure) -> size_t {
        for (size_t m = 0; m < song.measures.size(); ++m) // few lookups per measure's notes
            if (song.measures[m].measure == nMeasure)
                return m;
        return 0;
    };
    size_t uSlot = 0;
    for (size_t i = 0; i < uNotes; ++i) {
        if (counts.empty())
            break;
        const int32_t nMeasure = song.notes[i].measure;
        if (counts[uSlot].measure != nMeasure) {
            // Notes come in time order, so their measure is almost always this one or the next.
            if (uSlot + 1 < counts.size() && counts[uSlot + 1].measure == nMeasure)
                ++uSlot;
            else
                uSlot = slotOfMeasure(nMeasure);
        }
        JudgeCounts& c = counts[uSlot];
        used[uSlot] = true;
        const NoteJudgement& j = result.notes[i];
        switch (j.verdict) {
        case Verdict::Correct:
            ++c.correct;
            break;
        case Verdict::Early:
            ++c.early;
            break;
        case Verdict::Late:
            ++c.late;
            break;
        case Verdict::Missed:
            ++c.missed;
            break;
        }
        if (j.verdict != Verdict::Missed && mode == JudgeMode::PlayAlong) {
            c.offsetSumUs += j.offsetUs;
            ++c.matched;
        }
    }
    for (int32_t w : result.wrong) {
        if (counts.empty())
            break;
        const int64_t t = played[w].timeUs;
        auto it = std::upper_bound(
            song.measures.begin(), song.measures.end(), t,
            [](int64_t nTime, const PracticeMeasure& m) { return nTime < m.startUs; });
        const size_t m =
            it == song.measures.begin() ? 0 : static_cast<size_t>(it - song.measures.begin()) - 1;
        ++counts[m].wrong;
        used[m] = true;
    }
    for (size_t m = 0; m < counts.size(); ++m) {
        if (!used[m])
            continue;
        const JudgeCounts& c = counts[m];
        result.measures.push_back(c);
        result.total.correct += c.correct;
        result.total.early += c.early;
        result.total.late += c.late;
        result.total.missed += c.missed;
        result.total.wrong += c.wrong;
        result.total.offsetSumUs += c.offsetSumUs;
        result.total.matched += c.matched;
    }
    if (counts.empty()) // no measure at all: the wrong notes still count in the total
        result.total.wrong = static_cast<int32_t>(result.wrong.size());
    return result;
}

std::pair<int32_t, int32_t> WeakestMeasureRange(const JudgeResult& result) {
    const std::vector<JudgeCounts>& m = result.measures;
    size_t uWeakest = m.size();
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i].Accuracy() < 100.0 &&
            (uWeakest == m.size() || m[i].Accuracy() < m[uWeakest].Accuracy()))
            uWeakest = i;
    }
    if (uWeakest == m.size())
        return {0, 0};
    const double dBar = result.total.Accuracy();
    const auto weak = [&](size_t i) { return m[i].Accuracy() < 100.0 && m[i].Accuracy() <= dBar; };
    size_t uFirst = uWeakest, uLast = uWeakest;
    while (uLast - uFirst + 1 < static_cast<size_t>(kWeakestRangeMeasures)) {
        const bool bLeft =
            uFirst > 0 && m[uFirst - 1].measure == m[uFirst].measure - 1 && weak(uFirst - 1);
        const bool bRight =
            uLast + 1 < m.size() && m[uLast + 1].measure == m[uLast].measure + 1 && weak(uLast + 1);
        if (!bLeft && !bRight)
            break;
        // The weaker neighbour first.
        if (bLeft && (!bRight || m[uFirst - 1].Accuracy() <= m[uLast + 1].Accuracy()))
            --uFirst;
        else
            ++uLast;
    }
    return {m[uFirst].measure, m[uLast].measure};
}
