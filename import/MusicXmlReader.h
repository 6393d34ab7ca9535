// MusicXML scores (partwise; plain .musicxml/.xml or compressed .mxl) read into a score.
//
// The first part with two staves is the keyboard part: its upper staff is the right hand and
// its lower staff the left, every voice of a staff going to that staff's hand; other parts are
// left out and counted. A score without such a part has all its pitched parts merged, with the
// hands left to the hand split. Grace notes are dropped, times that do not fall on the song's
// grid (quintuplets and the like) are rounded onto it, repeats are played once as written; all
// of these are counted.
#pragma once

#include <cstdint>
#include <span>

#include "import/ScoreData.h"

// Reads an uncompressed MusicXML document. The parser's tree may take no more than
// uMemoryBudget bytes (its elements, attributes and text together); a document that needs
// more is refused as too large.
ImportError ReadMusicXml(std::span<const uint8_t> bytes, ImportScore& score,
                         uint64_t uMemoryBudget = MAX_IMPORT_XML_MEMORY);

// Reads a compressed MusicXML file: a zip archive whose META-INF/container.xml names the score.
// Sizes are checked before anything is unpacked, and no more than the limits is unpacked.
ImportError ReadMusicXmlArchive(std::span<const uint8_t> bytes, ImportScore& score);
