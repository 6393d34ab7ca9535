/*
 * Builds the entry length from the length tools: AddEntryLength grows a capped sum, and while the
 * triplet tool is on, SnapTriplet turns that sum into a triplet value.
 */
#include "document/EntryTools.h"

#include "document/MelvoraDoc.h"

int ClearEntryTools(CMelvoraDoc& doc) {
    doc.m_nEntrySum = 0;
    doc.m_nEntryLength = 0;
    doc.m_bTriplet = 0;
    return 0;
}

int AddEntryLength(CMelvoraDoc& doc, int32_t ticks) {
    const int64_t sum = int64_t{doc.m_nEntrySum} + ticks;
    // The sum is taken in 64 bits so the cap applies before narrowing; with no current measure the
    // sum is its own cap, so nothing is cut.
    const int64_t len = doc.m_pCurMeasure ? int64_t{MeasureLength(doc.m_pCurMeasure)} : sum;
    doc.m_nEntrySum = static_cast<int32_t>(sum > len ? len : sum);
    if (doc.m_bTriplet != 0) {
        SnapTriplet(doc);
    } else {
        doc.m_nEntryLength = doc.m_nEntrySum;
    }
    return 0;
}

int SnapTriplet(CMelvoraDoc& doc) {
    // Plain note values from the whole note down to the thirty-second.
    static constexpr int32_t kValues[] = {288, 144, 72, 36, 18, 9};
    // The first value not above the sum wins: a sum of 100 gives sum 72 and length 24; below 9,
    // the sum and the entry length both stay unchanged.
    for (int32_t value : kValues) {
        if (doc.m_nEntrySum >= value) {
            doc.m_nEntrySum = value;
            doc.m_nEntryLength = value / 3;
            break;
        }
    }
    return 0;
}

int ToggleTriplet(CMelvoraDoc& doc) {
    if (doc.m_bTriplet != 0) {
        doc.m_bTriplet = 0;
        doc.m_nEntryLength = doc.m_nEntrySum;
    } else {
        doc.m_bTriplet = 1;
        SnapTriplet(doc);
    }
    return 0;
}
