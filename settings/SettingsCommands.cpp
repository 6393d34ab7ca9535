/*
 * Implements the score view's settings and measure commands, which share one pattern. The dialog
 * is preset from the current measure, song or player and run modally, and the entry is checked.
 * For clef, key and time a CSongEdit is opened over the current measure and its neighbours, the
 * measure's fields are written, and the document is marked modified and due for compiling before
 * the view is repainted. The pure helpers convert between stored measure values and dialog indices
 * in both directions. Tempo and instrument act on the sequencer and the transport rather than on a
 * measure.
 */
#include "settings/SettingsCommands.h"

#include "document/EntryTools.h"
#include "document/MelvoraDoc.h"
#include "playback/Sequencer.h"
#include "playback/Transport.h"
#include "settings/MeasureRangeDialog.h"
#include "settings/SongSettingsDialogs.h"
#include "song/NoteRules.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"

namespace {

void Warn(QWidget* pOwner, TextId text) {
    ShowMessageBox(pOwner, Text(text), QMessageBox::Warning, QMessageBox::Ok);
}

void RepaintView(CMelvoraDoc& doc) {
    if (IDocHost* pHost = doc.GetHost()) {
        pHost->RepaintView();
    }
}

// The first check the entered numbers fail, in the order the user is told about them, or
// nothing (false) when they fit a song of nMeasures measures.
bool FailedMeasureCheck(const CMeasureRangeDialog& dlg, int32_t nMeasures, TextId& warning) {
    // Insert uses only the target and delete only the range; copy and move use both, so each check
    // runs only for the modes that use those numbers.
    const bool bRange = dlg.m_nMode != MEASURE_EDIT_INSERT;
    const bool bTarget = dlg.m_nMode != MEASURE_EDIT_DELETE;
    // The order of the branches sets which warning wins: with 8 measures, first 9 and last 12
    // reports the first number, not the last.
    if (bRange && dlg.m_nFirst > nMeasures) {
        warning = TextId::MeasureFirstTooLarge;
    } else if (bRange && dlg.m_nLast > nMeasures) {
        warning = TextId::MeasureLastTooLarge;
    } else if (bRange && dlg.m_nFirst > dlg.m_nLast) {
        warning = TextId::MeasureRangeReversed;
    } else if (bTarget && dlg.m_nTarget > nMeasures) {
        warning = TextId::MeasureTargetTooLarge;
    } else if (dlg.m_nMode == MEASURE_EDIT_MOVE && dlg.m_nFirst <= dlg.m_nTarget &&
               dlg.m_nTarget <= dlg.m_nLast) {
        warning = TextId::MeasureTargetInRange;
    } else {
        return false;
    }
    return true;
}

// The measure's settings changed: the song is modified and due for compiling, the view shows it.
void MeasureSettingsChanged(CMelvoraDoc& doc) {
    doc.SetModifiedFlag(true);
    doc.m_bNeedsCompile = 1;
    RepaintView(doc);
}

} // namespace

void MeasureEditCommand(CMelvoraDoc& doc, QWidget* pOwner, int32_t nMode) {
    const int32_t nMeasures = CountMeasures(doc.m_song);
    CMeasureRangeDialog dlg(pOwner);
    dlg.m_nMaxMeasure = nMeasures;
    dlg.m_nMode = nMode;
    // All three numbers start at 1, which is a valid measure in any song that has one.
    dlg.m_nFirst = dlg.m_nLast = dlg.m_nTarget = 1;
    // Cancel at any round leaves the song untouched; only numbers that pass every check get past
    // this loop.
    for (;;) {
        if (dlg.DoModal() != QDialog::Accepted) {
            return;
        }
        TextId warning;
        if (!FailedMeasureCheck(dlg, nMeasures, warning)) {
            break;
        }
        Warn(pOwner, warning);
    }
    switch (nMode) {
    case MEASURE_EDIT_DELETE:
        doc.DeleteMeasures(dlg.m_nFirst, dlg.m_nLast);
        break;
    case MEASURE_EDIT_INSERT:
        doc.InsertMeasure(dlg.m_nTarget);
        break;
    case MEASURE_EDIT_COPY:
        doc.CopyMeasuresTo(dlg.m_nFirst, dlg.m_nLast, dlg.m_nTarget);
        break;
    case MEASURE_EDIT_MOVE:
        doc.MoveMeasuresTo(dlg.m_nFirst, dlg.m_nLast, dlg.m_nTarget);
        break;
    // An unknown mode leaves both the measure bar and the view as they were.
    default:
        return;
    }
    if (IDocHost* pHost = doc.GetHost()) {
        // The number of measures may have changed, so the bar is rebuilt from a fresh count and
        // placed at measure 1.
        pHost->SetMeasureBarRange(1, CountMeasures(doc.m_song), 1);
    }
    RepaintView(doc);
}

// ---- clef -------------------------------------------------------------------------------------

int32_t ClefDialogUpper(uint8_t clef) {
    // Bit 1 of the stored value selects the upper staff's radio button (0 treble, 1 bass), e.g.
    // clef 2 gives 1; values above 3 are no clef pair and give -1.
    return clef <= 3 ? clef >> 1 : -1;
}

int32_t ClefDialogLower(uint8_t clef) {
    // The lower staff carries a bass clef (1) unless bit 0 puts a treble clef there (0).
    return clef <= 3 ? 1 - (clef & 1) : -1;
}

// The inverse of the two presets: (0,1)→0, (0,other)→1, (1,1)→2, (1,other)→3. Any lower value
// other than 1, including -1, counts as treble, and any upper value other than 0 counts as bass.
// Round trip: clef 3 gives (1,0) and back 3.
uint8_t ClefFromDialog(int32_t nUpper, int32_t nLower) {
    if (nUpper == 0) {
        return nLower == 1 ? 0 : 1;
    }
    return nLower == 1 ? 2 : 3;
}

void ClefCommand(CMelvoraDoc& doc, QWidget* pOwner) {
    MeasureRec* pMeasure = doc.m_pCurMeasure;
    if (!pMeasure) {
        return;
    }
    CClefDialog dlg(pOwner);
    dlg.m_nUpperClef = ClefDialogUpper(pMeasure->clef);
    dlg.m_nLowerClef = ClefDialogLower(pMeasure->clef);
    if (dlg.DoModal() != QDialog::Accepted) {
        return;
    }
    // The edit object is created before the clef is written and spans the measures on either side
    // of the current one.
    CSongEdit edit(doc, EditKind::Clef, pMeasure->number - 1, pMeasure->number + 1);
    pMeasure->clef = ClefFromDialog(dlg.m_nUpperClef, dlg.m_nLowerClef);
    // Pitches are derived again only when the measure holds notes, because the clef changes how
    // they are read.
    if (pMeasure->firstNote) {
        DerivePitches(doc);
    }
    MeasureSettingsChanged(doc);
}

// ---- key signature ----------------------------------------------------------------------------

int32_t KeyIndexOf(int32_t keyKind, int32_t keyCount) {
    // List rows: 0 no key, 1-7 sharps (keyKind 1), 8-14 flats (keyKind -1). For example, three
    // flats give 7+3 = 10, and a count outside 1..7 falls back to the first row of its kind.
    if (keyCount == 0) {
        return 0;
    }
    const bool bCount = keyCount >= 1 && keyCount <= 7;
    if (keyKind == 1) {
        return bCount ? keyCount : 1;
    }
    if (keyKind == -1) {
        return bCount ? 7 + keyCount : 8;
    }
    return 0;
}

void KeySignatureCommand(CMelvoraDoc& doc, QWidget* pOwner) {
    MeasureRec* pMeasure = doc.m_pCurMeasure;
    if (!pMeasure) {
        return;
    }
    CKeySignatureDialog dlg(pOwner);
    dlg.m_nKeyIndex = KeyIndexOf(pMeasure->keyKind, pMeasure->keyCount);
    if (dlg.DoModal() != QDialog::Accepted) {
        return;
    }
    CSongEdit edit(doc, EditKind::KeySignature, pMeasure->number - 1, pMeasure->number + 1);
    const int32_t index = dlg.m_nKeyIndex;
    // Rows outside 1..14, such as -1 when nothing is selected, store no key at all.
    if (index >= 1 && index <= 7) {
        pMeasure->keyKind = 1;
        pMeasure->keyCount = index;
    } else if (index >= 8 && index <= 14) {
        pMeasure->keyKind = -1;
        pMeasure->keyCount = index - 7;
    } else {
        pMeasure->keyKind = 0;
        pMeasure->keyCount = 0;
    }
    if (pMeasure->firstNote) {
        DerivePitches(doc);
    }
    MeasureSettingsChanged(doc);
}

// ---- time signature ---------------------------------------------------------------------------

int32_t TimeIndexOf(int32_t beatUnit, int32_t beatCount) {
    // Gives the row of g_aTimeSignatures: halves start at row 0, quarters at 3 and eighths at 9.
    // For example, 3/4 gives 2+3 = 5 ({4,3}) and 6/8 gives 8+6 = 14. A count out of range falls
    // back to its unit's first row, and an unknown unit falls back to row 0.
    switch (beatUnit) {
    case 2:
        return beatCount >= 1 && beatCount <= 3 ? beatCount - 1 : 0;
    case 4:
        return beatCount >= 2 && beatCount <= 6 ? 2 + beatCount : 3;
    case 8:
        return beatCount >= 2 && beatCount <= 12 ? 8 + beatCount : 9;
    default:
        return 0;
    }
}

void TimeSignatureCommand(CMelvoraDoc& doc, QWidget* pOwner) {
    MeasureRec* pMeasure = doc.m_pCurMeasure;
    if (!pMeasure) {
        return;
    }
    if (pMeasure->firstNote) {
        Warn(pOwner, TextId::TimeSignatureHasNotes);
        return;
    }
    CTimeSignatureDialog dlg(pOwner);
    dlg.m_nTimeIndex = TimeIndexOf(pMeasure->beatUnit, pMeasure->beatCount);
    if (dlg.DoModal() != QDialog::Accepted) {
        return;
    }
    const int32_t index = dlg.m_nTimeIndex;
    // An index outside the table, e.g. when no row is chosen, stores 4/4.
    const TimeSignatureEntry entry = index >= 0 && index < kTimeSignatureCount
                                         ? g_aTimeSignatures[index]
                                         : TimeSignatureEntry{4, 4};
    CSongEdit edit(doc, EditKind::TimeSignature, pMeasure->number - 1, pMeasure->number + 1);
    pMeasure->beatUnit = entry.beatUnit;
    pMeasure->beatCount = entry.beatCount;
    // The entry tools start again from nothing, as the clear tool leaves them.
    ClearEntryTools(doc);
    MeasureSettingsChanged(doc);
}

// ---- tempo and instrument -----------------------------------------------------------------------

void TempoCommand(CMelvoraDoc& doc, QWidget* pOwner) {
    CSequencer* pPlayer = doc.m_pPlayer;
    if (!pPlayer) {
        return;
    }
    CTempoDialog dlg(pOwner);
    // The dialog starts from the player's current tempo, not from a value stored in the song.
    dlg.m_nBpm = pPlayer->m_nTempo;
    if (dlg.DoModal() != QDialog::Accepted) {
        return;
    }
    // The dialog accepts any integer, so the range is checked here; an out-of-range tempo leaves
    // the old one in place, and the dialog is not opened again.
    if (dlg.m_nBpm < 10 || dlg.m_nBpm > 500) {
        Warn(pOwner, TextId::TempoOutOfRange);
        return;
    }
    // The sequencer wakes at once and plays on at the new tempo from this millisecond.
    pPlayer->SetTempo(dlg.m_nBpm);
}

void InstrumentCommand(CMelvoraDoc& doc, QWidget* pOwner) {
    CSequencer* pPlayer = doc.m_pPlayer;
    if (!pPlayer) {
        return;
    }
    CInstrumentDialog dlg(pOwner);
    dlg.m_nProgramIndex = doc.m_song.m_nProgram;
    // Shifts 0, +1 and -1 map to radio rows 0, 1 and 2; any other shift leaves the dialog's own
    // preset.
    switch (doc.m_pTransport->m_nOctaveShift.load()) {
    case 0:
        dlg.m_nOctaveIndex = 0;
        break;
    case 1:
        dlg.m_nOctaveIndex = 1;
        break;
    case -1:
        dlg.m_nOctaveIndex = 2;
        break;
    default:
        break;
    }
    if (dlg.DoModal() != QDialog::Accepted) {
        return;
    }
    // Stopping ends every sounding note; the values change while no tick can send.
    const bool bRunning = pPlayer->IsRunning();
    if (bRunning) {
        doc.m_pTransport->Stop(false);
    }
    // A program index outside 0..127 keeps the song's previous instrument.
    if (dlg.m_nProgramIndex >= 0 && dlg.m_nProgramIndex < 128) {
        doc.m_song.m_nProgram = dlg.m_nProgramIndex;
    }
    switch (dlg.m_nOctaveIndex) {
    case 0:
        doc.m_pTransport->m_nOctaveShift = 0;
        break;
    case 1:
        doc.m_pTransport->m_nOctaveShift = 1;
        break;
    case 2:
        doc.m_pTransport->m_nOctaveShift = -1;
        break;
    default:
        break;
    }
    // Playback is restarted only if it was running before, and it is given the program that may
    // just have changed.
    if (bRunning) {
        doc.m_pTransport->Start(doc.m_song.m_nProgram);
    }
}
