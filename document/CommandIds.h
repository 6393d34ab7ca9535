// Command identifiers of the menu, the accelerators and the tool bars: the document enables
// and handles some of them, the windows carry them in QAction::data(). Plain C++, so that every
// layer from the document up uses the one set.
#pragma once

namespace cmd {

// Framework commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_EDIT_REDO = 57644;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_HELP_FINDER = 57667;
constexpr int ID_CONTEXT_HELP = 57669;
constexpr int ID_HELP = 57670;
constexpr int ID_HELP_INDEX = 57671;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;

// The program's own commands.
constexpr int ID_PLAY = 250;
constexpr int ID_PLAY_RANGE = 251;
constexpr int ID_PLAY_LIST = 252;
constexpr int ID_STOP = 253;
constexpr int ID_MAGNIFIER = 254;
constexpr int ID_SCORE_EDIT = 255;
constexpr int ID_CLEF = 256;
constexpr int ID_KEY_SIGNATURE = 257;
constexpr int ID_TIME_SIGNATURE = 258;
constexpr int ID_TEMPO = 259;
constexpr int ID_INSTRUMENT = 260;
constexpr int ID_MEASURE_DELETE = 261;
constexpr int ID_MEASURE_INSERT = 262;
constexpr int ID_MEASURE_COPY = 263;
constexpr int ID_MEASURE_MOVE = 264;
constexpr int ID_NEXT_PREVIEW = 265;
constexpr int ID_ACC_SHARP = 266;
constexpr int ID_ACC_FLAT = 267;
constexpr int ID_ACC_NATURAL = 268;
constexpr int ID_ACC_NONE = 269;
constexpr int ID_LEN_CLEAR = 270;
constexpr int ID_LEN_HALF = 271;
constexpr int ID_LEN_QUARTER = 272;
constexpr int ID_LEN_EIGHTH = 273;
constexpr int ID_LEN_SIXTEENTH = 274;
constexpr int ID_LEN_THIRTY_SECOND = 275;
constexpr int ID_TRIPLET = 276;

// Load the built-in sample song (a command on the menu bar itself).
constexpr int ID_SAMPLE = 32911;
// Choose the sound output (the embedded synthesizer or a MIDI port).
constexpr int ID_SOUND_OUTPUT = 32912;

// Fill the missing fingers of the whole song (the fingering menu).
constexpr int ID_SUGGEST_FINGERING = 32913;
// Choose the interface language for the next start (View -> Language).
constexpr int ID_LANGUAGE_JAPANESE = 32914;
constexpr int ID_LANGUAGE_ENGLISH = 32915;
// Open the manual (Help -> Manual).
constexpr int ID_HELP_MANUAL = 32916;
// Finger every note of the song anew, the fingers already set included (after a question).
constexpr int ID_REFINGER_ALL = 32917;

// Show each note's finger in the score (a check item of the view menu).
constexpr int ID_VIEW_FINGERS = 32930;
// Show the measure of a number asked for.
constexpr int ID_GO_TO_MEASURE = 32931;
// Practice: play or stop, the measure bar's neighbours and ends, the practice speed and the
// hands.
constexpr int ID_PLAY_STOP = 32940;
constexpr int ID_MEASURE_PREV = 32941;
constexpr int ID_MEASURE_NEXT = 32942;
constexpr int ID_MEASURE_FIRST = 32943;
constexpr int ID_MEASURE_LAST = 32944;
constexpr int ID_SPEED_UP = 32945;
constexpr int ID_SPEED_DOWN = 32946;
constexpr int ID_RIGHT_HAND = 32947;
constexpr int ID_LEFT_HAND = 32948;
// The metronome on or off, and the count-in before each run.
constexpr int ID_METRONOME = 32949;
constexpr int ID_COUNT_IN = 32950;
// Steps the practice mode: plain play -> wait -> play along.
constexpr int ID_PRACTICE_MODE = 32951;

} // namespace cmd
