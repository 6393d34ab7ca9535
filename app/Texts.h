// The program's Japanese display texts, kept in one store. The store is prepared once (when the
// view window is created, or on first use) and every text is looked up by its id.
#pragma once

#include <QString>

enum class TextId {
    AppName,
    MessageCaption,
    AlreadyRunning,
    // About box
    AboutCaption,
    AboutVersionFormat,
    AboutCopyright,
    ButtonOk,
    ButtonCancel,
    // Menu bar and menu items
    MenuFile,
    MenuFileNew,
    MenuFileOpen,
    MenuFileSave,
    MenuFileSaveAs,
    MenuFileExit,
    MenuView,
    MenuViewToolBar,
    MenuViewStatusBar,
    MenuSample,
    MenuHelp,
    MenuHelpFinder,
    MenuHelpAbout,
    // Rebar band captions
    BandPlay,
    BandSettings,
    BandMeasures,
    BandEntry,
    // Measure bar
    MeasureLabelInitial,
    MeasureLabelFormat,
    MeasureBarTip,
    // Status bar
    StatusReady,
    IndicatorKana,
    IndicatorCaps,
    IndicatorNum,
    IndicatorScrl,
    // Help
    HelpCaption,
    HelpText,
    // View and document
    MidiOpenFailed,
    SaveChangesFormat,
    OpenDialogCaption,
    SaveDialogCaption,
    IntegerRangeFormat,
    IntegerRequired,
    Count_
};

// Prepares the store. Safe to call more than once.
void PrepareTexts();

// The text with the given id.
const QString& Text(TextId id);

// The status-bar prompt of a command (empty when it has none).
QString CommandPrompt(int commandId);

// The tooltip of a tool-bar command.
QString CommandTip(int commandId);
