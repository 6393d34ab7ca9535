// The practice choices kept between runs in the per-user settings, beside the sound output:
// the practice speed and what the program does with each hand.
#pragma once

class CSequencer;

// Gives the player the remembered speed and hand modes; what is missing or not usable keeps
// its default (100 %, both hands played).
void LoadPracticeSettings(CSequencer& player);
// Remembers the player's speed and hand modes.
void SavePracticeSettings(const CSequencer& player);
