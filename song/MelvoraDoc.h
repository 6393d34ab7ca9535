// The document: owns the song (measure list) and the sequencer that plays it,
// and holds the editing state shared by the view and the commands.
#pragma once

#include <cstdint>

#include "song/SongModel.h"

class CSequencer;

class CMelvoraDoc {
public:
    CMelvoraDoc();
    ~CMelvoraDoc();
    CMelvoraDoc(const CMelvoraDoc&) = delete;
    CMelvoraDoc& operator=(const CMelvoraDoc&) = delete;

    // The document's modified flag: set by every change of the song.
    void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }
    bool IsModified() const { return m_bModified; }

    // Editing state, in this order.
    CSequencer* m_pPlayer = nullptr;       // created with the document, carries m_nTempo
    MeasureRec* m_pFirstMeasure = nullptr; // head of the measure list
    MeasureRec* m_pCurMeasure = nullptr;   // the measure shown and edited
    int32_t m_nEntrySum = 72;              // length built with the length tools
    int32_t m_nEntryLength = 72;           // length of newly entered notes
    int32_t m_bTriplet = 0;                // triplet tool on (1) or off (0)
    int32_t m_nEntryAccidental = 0;        // accidental of newly entered notes
    int32_t m_bNeedsCompile = 1;           // song changed since the last compile
    int32_t m_bKeyboardView = 0;           // 1 while the view shows the keyboard
    int32_t m_nProgram = 0;                // General MIDI instrument 0-127
    int32_t m_bLegacyFile = 0;             // read from the legacy layout: pitches an octave lower

private:
    bool m_bModified = false;
};
