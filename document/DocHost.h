// What the document needs from the window side: questions, warnings, the file
// dialogs, the measure bar and a posted file-new command. The GUI implements
// it; tests fake it. Everything here is called on the user-interface thread.
#pragma once

#include <optional>
#include <string>

// Messages the document shows. The text handed to the host is the finished
// Japanese text (the message plus any detail such as a file name); the id
// lets the host choose icon and buttons and lets tests see what was shown.
enum class DocMessage {
    UnknownHeader,      // warning, OK: not a song file of this program
    ReadFailed,         // warning, OK: the file cannot be read (missing, a folder, no access)
    FileTruncated,      // warning, OK: the file ends early
    FileDamaged,        // warning, OK: counts or values outside what a song can hold
    WriteFailed,        // warning, OK: the song could not be saved
    FileReadOnly,       // warning, OK: the file may not be written (Save As still can)
    SongTooLarge,       // warning, OK: the song has grown beyond what a song file may hold
    LegacySaveQuestion, // warning, Yes/No: saving a song read from the old layout
    SampleQuestion,     // information, OK/Cancel: load the sample song?
    SampleDamaged,      // warning, OK: the built-in sample is too short
    ImportSummary,      // information, OK: what became of an imported score
    ImportSummaryOfferFingering, // information, Yes/No: the summary, then whether to suggest
                                 // fingers for the notes that have none
    ImportFailed,                // warning, OK: the score cannot be imported, and why
    ImportOfferPiano, // question, Yes/No: the imported score plays with another instrument;
                      // play it with the piano?
};

enum class DocAnswer { Yes, No, Cancel };

class IDocHost {
public:
    virtual ~IDocHost() = default;

    // The save-changes question for the song titled `title`: Yes, No or Cancel.
    virtual DocAnswer AskSaveChanges(const std::string& title) = 0;
    // A message box owned by no window. For warnings with an OK button the
    // answer is ignored; LegacySaveQuestion expects Yes or No, SampleQuestion
    // Yes for OK and Cancel for Cancel.
    virtual DocAnswer ShowMessage(DocMessage id, const std::string& text) = 0;
    // The file-open dialog (existing files only); nullopt when cancelled.
    virtual std::optional<std::string> ChooseOpenPath() = 0;
    // The file-save dialog with overwrite prompt, proposing `proposedName`.
    virtual std::optional<std::string> ChooseSavePath(const std::string& proposedName) = 0;
    // Measure bar: scroll range first..last and position.
    virtual void SetMeasureBarRange(int first, int last, int position) = 0;
    // Queue the file-new command to run after the current command has finished.
    virtual void PostFileNew() = 0;
    // Erase and redraw the view.
    virtual void RepaintView() = 0;
    // Title, modified flag or command enabling may have changed.
    virtual void DocumentStateChanged() = 0;
};
