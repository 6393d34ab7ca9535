// The practice choices kept between runs in the per-user settings, beside the sound output:
// the practice speed, what the program does with each hand, the metronome (on or off, and its
// volume), the count-in and the practice mode (plain play, wait, play along).
#pragma once

class CSequencer;

// Gives the player the remembered speed and hand modes; what is missing or not usable keeps
// its default (100 %, both hands played, metronome off at 80 %, no count-in, plain play).
void LoadPracticeSettings(CSequencer& player);
// Remembers the player's speed, hand modes, metronome, count-in and practice mode.
void SavePracticeSettings(const CSequencer& player);
