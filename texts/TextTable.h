// The tables behind the text store (texts/Texts.h): one per language, each an entry per id in
// the order of TextId.
#pragma once

#include "texts/Texts.h"

#include <span>

struct TextEntry {
    TextId id;
    const char* utf8;
};

// The English table. Texts added to the program appear first in Japanese; an id missing here
// is shown in Japanese until its English text is added (the texts test names every such id).
std::span<const TextEntry> EnglishTextTable();
