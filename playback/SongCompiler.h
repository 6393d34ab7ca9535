// Turns the song into the event stream the sequencer plays: delta-timed note
// messages in stream ticks (480 to the quarter note), each preceded by a key
// display record for the keyboard view, measure markers and half-speed cues.
#pragma once

#include <cstdint>
#include <vector>

class CSequencer;
class CSong;

// Tag of the stream's key display records (system exclusive: tag, black, down, key index,
// hand, finger).
inline constexpr uint8_t KEY_RECORD_TAG = 0xFD;

// Stream ticks to the quarter note; the model counts 72.
inline constexpr int32_t STREAM_TICKS_PER_QUARTER = 480;

// One key-down or key-up of the song, in model ticks from the start of the song. 24 bytes: a
// long song has hundreds of thousands, and putting them in order moves them through memory.
struct PlayEvent {
    int64_t time = 0;      // model ticks; 64-bit so that long or damaged songs cannot overflow
    int32_t pitch = 0;     // MIDI note number
    int32_t measureNo = 0; // on the key-down of a measure's first note: its number
    uint8_t kind = 0;      // PLAY_KEY_UP, PLAY_KEY_DOWN or PLAY_KEY_DOWN_SOFT
    uint8_t hand = 0;      // 0 right, 1 left
    uint8_t finger = 0;    // 0-5
    int8_t halfSpeed = -1; // 1 on, -1 off
};
static_assert(sizeof(PlayEvent) == 24);

enum : int32_t { PLAY_KEY_UP = 0, PLAY_KEY_DOWN = 1, PLAY_KEY_DOWN_SOFT = 2 };

// Position of a key on the 88-key keyboard: white keys 0-51 from A0, black keys
// 0-35 from A#0.
struct KeyPos {
    uint8_t black = 0;
    uint8_t index = 0;
};

// The key of a note number. False, leaving pos untouched, outside 21-108.
bool KeyIndex(int32_t pitch, KeyPos& pos);

// Appends a MIDI variable-length quantity (1-5 bytes). Returns the byte count.
int WriteVarLen(uint32_t value, std::vector<uint8_t>& out);

// Model ticks before the first measure whose number is n or more.
int64_t MeasureStart(const CSong& song, int32_t n);

// The key events of the song in play order (stable by time), including the
// staccato shortening, glissando runs and soft strikes. Expects the song to be
// renumbered (RenumberNotes).
std::vector<PlayEvent> BuildPlayEvents(const CSong& song);

// Renumbers the song and returns its complete event stream; with bClicks also the metronome's
// clicks on the percussion channel (the sequencer sounds them only while its metronome is on).
std::vector<uint8_t> CompileStream(CSong& song, bool bClicks = false);
// The same into out, which it replaces (its room is reused).
void CompileStream(CSong& song, bool bClicks, std::vector<uint8_t>& out);

// Replaces the player's tracks by one track holding the compiled stream and its
// measure table. The player must be stopped. Returns 0. (The document's form
// compiles its song into its own sequencer, with the clicks.) With bClicks the stream carries
// the metronome's clicks and the player counts in with the song's first measure.
int Compile(CSong& song, CSequencer& player, bool bClicks = false);
