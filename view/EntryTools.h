// The eleven note-entry tools as commands of the view, and the pressed state of their buttons.
#pragma once

#include <optional>

class CMelvoraDoc;

// Whether the button of an entry tool shows pressed: the accidental tool of the entry accidental
// and the triplet tool while it is on. nullopt for commands whose buttons do not stay pressed.
std::optional<bool> EntryToolChecked(const CMelvoraDoc& doc, int nId);
