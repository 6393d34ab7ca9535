// Entry functions of the fuzz targets. The libFuzzer programs (tools/dev.sh fuzz) call them with
// generated inputs; the core tests replay every seed and every file of tests/fuzz/regressions/
// through them.
// Each returns normally for any input; a fault shows as a crash or a sanitizer report, a broken
// rule of the program as an abort with a message.
#pragma once

#include <cstdint>
#include <span>

// The bytes as a song file: read, then (when it reads) compiled, exported as a Standard MIDI
// File, written back and read again, and played by the sequencer on a virtual clock into a
// recorder for a bounded time.
void FuzzSongFile(std::span<const uint8_t> data);

// The bytes as raw event streams of the sequencer: a few control bytes (tempo, octave shift,
// play range, seek) and one or two tracks, played on a virtual clock for a bounded time.
void FuzzSequencerStream(std::span<const uint8_t> data);

// The bytes as a MusicXML score: a compressed one (.mxl) when they start like a zip archive,
// else a plain document. A score that imports becomes a song that keeps the score's pitches,
// stays within what a song may compile to, is saved, opens again and then goes through
// FuzzSongFile.
void FuzzMusicXml(std::span<const uint8_t> data);

// The bytes as a Standard MIDI File, imported and checked like a MusicXML score.
void FuzzMidiFile(std::span<const uint8_t> data);
