// The display texts for the windows: the program's one text store (texts/Texts.h) as QStrings,
// in the language chosen at the start. The QStrings are made once (when the view window is
// created, or on first use) and every text is looked up by its id.
#pragma once

#include "texts/Texts.h"

#include <QString>

// Prepares the QStrings of the store. Safe to call more than once.
void PrepareTexts();

// The text with the given id.
const QString& Text(TextId id);

// The status-bar prompt of a command (empty when it has none).
QString CommandPrompt(int commandId);

// The tooltip of a tool-bar command.
QString CommandTip(int commandId);

// Puts Qt's own interface texts (the buttons of message boxes, the file dialog, edit menus) in
// the program's language: for Japanese from the Qt translations installed with the system.
// False when those are not installed (Qt's English texts stay).
bool InstallQtTexts();
