/*
 * Reads a song from a file's bytes into a CSong and writes a CSong back out. Reading picks the
 * current or legacy layout from the header string, then reads the song fields and each measure
 * record followed by its note records. Counts and values are checked as they are read.
 * ReadSongBody returns Truncated when the bytes end early, and Damaged when a value breaks the
 * limits. The same measure and key-event limits are applied to a song in memory by
 * SongWithinCompileBounds.
 */
#include "song/SongFile.h"

#include <algorithm>

namespace {

// Limits beyond which a value would break playback or the display: the tick
// divides by the tempo and by 60000 / tempo; MIDI data bytes are 7 bits; the
// view colours two hands and draws fingers 0-5.
bool SongValuesValid(int32_t nTempo, int32_t nProgram, int32_t nOctaveShift) {
    return nTempo >= 1 && nTempo <= 60000 && nProgram >= 0 && nProgram <= 127 &&
           nOctaveShift >= -1 && nOctaveShift <= 1;
}

bool MeasureValuesValid(const MeasureRec& m) {
    // Only lower bounds are needed: both values come from signed bytes, so a file cannot give more
    // than 127.
    return m.beatUnit >= 1 && m.beatCount >= 1;
}

bool NoteValuesValid(const NoteRec& n) {
    // These four values are the accidentals that the pitch derivation distinguishes.
    const bool bAccidental =
        n.accidental == 0 || n.accidental == 1 || n.accidental == -1 || n.accidental == 10;
    return n.pitch >= 0 && n.length >= 0 && n.onset >= 0 && n.hand <= 1 && n.finger <= 5 &&
           bAccidental;
}

// Reads 20 bytes in exactly the order that WriteSongFile writes a note. Chain numbers keep their
// sign, because a negative number continues a chain of the previous measure.
void ReadNote(CArchiveReader& ar, NoteRec& n) {
    n.playIndex = ar.ReadInt32();
    n.pitch = ar.ReadInt8();
    n.length = ar.ReadInt16();
    n.onset = ar.ReadInt16();
    n.staffY = ar.ReadInt16();
    n.hand = static_cast<uint8_t>(ar.ReadUInt8());
    n.finger = static_cast<uint8_t>(ar.ReadUInt8());
    n.linkNo = static_cast<int8_t>(ar.ReadUInt8());
    n.glideNo = static_cast<int8_t>(ar.ReadUInt8());
    n.halfSpeed = ar.ReadInt8();
    n.staccato = static_cast<uint8_t>(ar.ReadUInt8());
    n.octaveUp = static_cast<uint8_t>(ar.ReadUInt8());
    n.reserved = ar.ReadInt8();
    n.accidental = ar.ReadInt8();
}

// A legacy note has 26 bytes. The skipped bytes are not used.
void ReadLegacyNote(CArchiveReader& ar, NoteRec& n) {
    n.playIndex = ar.ReadInt32();
    n.pitch = ar.ReadInt8();
    ar.Skip(1);
    n.length = ar.ReadInt16();
    n.onset = ar.ReadInt16();
    n.staffY = ar.ReadInt16();
    ar.Skip(1 + 2 + 3);
    n.linkNo = static_cast<int8_t>(ar.ReadUInt8());
    n.glideNo = static_cast<int8_t>(ar.ReadUInt8());
    n.halfSpeed = ar.ReadInt8();
    n.staccato = static_cast<uint8_t>(ar.ReadUInt8());
    ar.Skip(2);
    n.reserved = ar.ReadInt8();
    n.accidental = ar.ReadInt8();
    // The old grand staff was drawn higher and with a narrower gap between the staves.
    n.staffY += 20;
    // A stored position of 300 becomes 320 and then 440. A stored position of 250 stays at 270.
    if (n.staffY > 280) {
        n.staffY += 120;
    }
    n.hand = 0;
    n.finger = 0;
    // Any value other than 1 leaves the derived pitch unraised, so 255 keeps every legacy note in
    // its written octave.
    n.octaveUp = 255;
}

} // namespace

int64_t MaxKeyEventsOf(const NoteRec& n) {
    if (n.glideNo == 0)
        return 2;
    // A note without a glissando counts 2. A glissando counts 2 more for each length unit, up to
    // 126 units: length 10 gives 22, and length 500 gives 254.
    return 2 + 2 * std::clamp<int64_t>(n.length, 0, 126);
}

bool SongWithinCompileBounds(const CSong& song) {
    int32_t nMeasures = 0;
    int64_t nKeyEvents = 0;
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
        // Both limits return as soon as they are crossed, so an oversized song is not walked to
        // its end.
        if (++nMeasures > MAX_SONG_MEASURES)
            return false;
        for (const NoteRec* n = m->firstNote; n; n = n->next) {
            nKeyEvents += MaxKeyEventsOf(*n);
            if (nKeyEvents > MAX_SONG_KEY_EVENTS)
                return false;
        }
    }
    return true;
}

SongReadResult ReadSongBody(CArchiveReader& ar, bool bLegacy, CSong& song) {
    // On any failure return, the measures and notes read so far stay linked in song.
    FreeSong(song);
    song.m_bLegacyFile = bLegacy ? 1 : 0;

    if (bLegacy) {
        // The legacy layout has 24 more bytes before the tempo and 4 after the octave shift. Both
        // are skipped unread.
        ar.Skip(6 * 4);
    }
    song.m_nTempo = ar.ReadInt32();
    song.m_nProgram = ar.ReadInt32();
    song.m_nOctaveShift = ar.ReadInt32();
    if (bLegacy) {
        ar.Skip(4);
    }
    const int32_t nMeasures = ar.ReadInt32();
    // The three fields and the count are read before one Failed() test, since a failed read yields
    // 0.
    if (ar.Failed()) {
        return SongReadResult::Truncated;
    }
    const size_t uMeasureSize = bLegacy ? LEGACY_MEASURE_RECORD_SIZE : MEASURE_RECORD_SIZE;
    const size_t uNoteSize = bLegacy ? LEGACY_NOTE_RECORD_SIZE : NOTE_RECORD_SIZE;
    if (!SongValuesValid(song.m_nTempo, song.m_nProgram, song.m_nOctaveShift) || nMeasures < 1) {
        return SongReadResult::Damaged;
    }
    // More measures than the bytes left can hold: the file ends before them.
    if (static_cast<size_t>(nMeasures) > ar.Remaining() / uMeasureSize) {
        return SongReadResult::Truncated;
    }
    // This comes after the truncation test, so a short file with a huge count reports Truncated.
    if (nMeasures > MAX_SONG_MEASURES) {
        return SongReadResult::Damaged;
    }

    MeasureRec* pLastMeasure = nullptr;
    int64_t nKeyEvents = 0;
    for (int32_t i = 0; i < nMeasures; ++i) {
        // The measure is linked before its fields are read, so an early return leaves it reachable
        // from song.
        auto* pMeasure = new MeasureRec{};
        pMeasure->prev = pLastMeasure;
        if (pLastMeasure) {
            pLastMeasure->next = pMeasure;
        } else {
            song.m_pFirstMeasure = pMeasure;
        }
        pLastMeasure = pMeasure;

        // Numbered in order: a stored number may repeat or be out of range, which would make
        // measures unreachable or overflow the arithmetic of the measure bar.
        ar.ReadInt32();
        pMeasure->number = i + 1;
        pMeasure->beatUnit = ar.ReadInt8();
        pMeasure->beatCount = ar.ReadInt8();
        pMeasure->keyKind = ar.ReadInt8();
        pMeasure->keyCount = ar.ReadInt8();
        // Legacy measure records have no clef byte and take clef 0.
        pMeasure->clef = bLegacy ? 0 : static_cast<uint8_t>(ar.ReadUInt8());
        const int32_t nNotes = ar.ReadInt32();
        if (ar.Failed()) {
            return SongReadResult::Truncated;
        }
        if (!MeasureValuesValid(*pMeasure) || nNotes < 0) {
            return SongReadResult::Damaged;
        }
        // This bounds the note count by the bytes left, as was done for measures.
        if (static_cast<size_t>(nNotes) > ar.Remaining() / uNoteSize) {
            return SongReadResult::Truncated;
        }
        for (int32_t j = 0; j < nNotes; ++j) {
            auto* pNote = new NoteRec{};
            // The note is appended before it is read, for the same reason as the measure.
            AppendNote(pMeasure, pNote);
            if (bLegacy) {
                ReadLegacyNote(ar, *pNote);
            } else {
                ReadNote(ar, *pNote);
            }
            // The running total is tested after each note, so reading stops at the first note that
            // crosses the limit.
            nKeyEvents += MaxKeyEventsOf(*pNote);
            if (!NoteValuesValid(*pNote) || nKeyEvents > MAX_SONG_KEY_EVENTS) {
                return SongReadResult::Damaged;
            }
        }
    }
    return SongReadResult::Ok;
}

SongReadResult ReadSongFile(std::span<const uint8_t> bytes, CSong& song) {
    CArchiveReader ar(bytes);
    const std::string strHeader = ar.ReadString();
    if (ar.Failed()) {
        return SongReadResult::Truncated;
    }
    bool bLegacy;
    if (strHeader == g_strLegacyFileHeader) {
        bLegacy = true;
    } else if (strHeader == g_strFileHeader) {
        bLegacy = false;
    } else {
        return SongReadResult::UnknownHeader;
    }
    return ReadSongBody(ar, bLegacy, song);
}

void WriteSongFile(CArchiveWriter& ar, const CSong& song) {
    // The 1 is the header string's length byte. The total only sizes the reserve, so an estimate
    // that is off changes allocation, not the bytes written.
    size_t uSize = 1 + g_strFileHeader.size() + SONG_HEADER_SIZE;
    int32_t nMeasures = 0;
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
        const int32_t nNotes = CountNotes(m);
        uSize += MEASURE_RECORD_SIZE + static_cast<size_t>(nNotes) * NOTE_RECORD_SIZE;
        ++nMeasures;
    }
    ar.Bytes().reserve(ar.Bytes().size() + uSize);

    ar.WriteString(g_strFileHeader);
    ar.WriteInt32(song.m_nTempo);
    ar.WriteInt32(song.m_nProgram);
    ar.WriteInt32(song.m_nOctaveShift);
    ar.WriteInt32(nMeasures);
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
        // The reader discards this number and numbers measures 1, 2, 3 in order.
        ar.WriteInt32(m->number);
        ar.WriteInt8(m->beatUnit);
        ar.WriteInt8(m->beatCount);
        ar.WriteInt8(m->keyKind);
        ar.WriteInt8(m->keyCount);
        ar.WriteUInt8(m->clef);
        // The count is taken again here and must match the notes the loop below writes.
        ar.WriteInt32(CountNotes(m));
        for (const NoteRec* n = m->firstNote; n; n = n->next) {
            ar.WriteInt32(n->playIndex);
            ar.WriteInt8(n->pitch);
            ar.WriteInt16(n->length);
            ar.WriteInt16(n->onset);
            ar.WriteInt16(n->staffY);
            // The field order and widths must stay identical to ReadNote.
            ar.WriteUInt8(n->hand);
            ar.WriteUInt8(n->finger);
            ar.WriteInt8(n->linkNo);
            ar.WriteInt8(n->glideNo);
            ar.WriteInt8(n->halfSpeed);
            ar.WriteUInt8(n->staccato);
            ar.WriteUInt8(n->octaveUp);
            ar.WriteInt8(n->reserved);
            ar.WriteInt8(n->accidental);
        }
    }
}
