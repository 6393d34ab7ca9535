// The coming notes: above the keyboard display, the notes of the next few beats fall towards
// their keys as bars in their hand's colour, each with its finger digit. A bar's lower end
// reaches the top of its key exactly when the note is due, and its length is the note's
// duration, both in the compiled stream's own time, so that they stay right at any tempo and
// practice speed.
#pragma once

#include "playback/SequencerTrack.h"

#include <QRect>
#include <cstdint>
#include <vector>

class CKeyboardDisplay;
class CSequencer;
class QPainter;

class CComingNotes {
public:
    // Beats (quarter notes) shown ahead of the song's position: enough to see a measure coming.
    static constexpr int kDefaultBeats = 4;
    // Stream ticks of one beat.
    static constexpr int kBeatTicks = 480;

    // Takes the notes of the player's first track, when its tracks were replaced since the last
    // call (the notes are worked out once per compiled song).
    void Follow(CSequencer& player);
    // Takes a list of notes ordered by start (benchmarks, tests).
    void SetNotes(std::vector<StreamNote> notes);
    const std::vector<StreamNote>& Notes() const { return m_aNotes; }

    void SetBeats(int nBeats) { m_nBeats = nBeats < 1 ? 1 : nBeats; }
    int Beats() const { return m_nBeats; }

    // The free space above the keyboard placed as kb is (from the top of the client area to the
    // top of the keys), and the height in pixels of one beat in it.
    static QRect Space(const CKeyboardDisplay& kb, int nClientWidth);
    double BeatHeight(const CKeyboardDisplay& kb) const;

    // Draws the bars of the notes that sound or are due within the beats ahead of dPosition
    // (stream ticks) into the space above the keyboard, whose background the caller has put
    // back. Hands with bPale set (played for the learner while the other hand is practised) are
    // drawn paler, so that the practised notes stand out. Returns the client rectangle written.
    QRect Draw(QPainter& dc, const CKeyboardDisplay& kb, double dPosition,
               const bool (&abPale)[2]) const;

private:
    int m_nBeats = kDefaultBeats;
    std::vector<StreamNote> m_aNotes;
    // Entry i: the latest end among notes 0..i, so that the first note still sounding at a
    // position is found by binary search.
    std::vector<int64_t> m_anEndSoFar;
    bool m_bFollowing = false;
    uint32_t m_uGeneration = 0;
};
