// Display texts of the document: message boxes, titles and file-dialog filters.
#pragma once

#include <string>

#include "song/DocHost.h"

// The text of a document message; detail (a file name, a system reason) is
// appended on its own line when not empty.
std::string DocMessageText(DocMessage id, const std::string& detail = {});

// Title of a song that has no file yet.
const char* UntitledTitle();
// Title of the built-in sample song.
const char* SampleSongTitle();
// File-dialog filter for song files (Qt filter syntax, both layouts).
const char* SongFileFilter();
