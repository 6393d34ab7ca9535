// The display texts for the windows: the program's one text store (song/Texts.h) as QStrings.
// The QStrings are made once (when the view window is created, or on first use) and every text
// is looked up by its id.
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
// Japanese, from the Qt translations installed with the system, so they match the program's
// texts. False when the translations are not installed (Qt's English texts stay).
bool InstallQtJapaneseTexts();
