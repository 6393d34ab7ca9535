/*
 * Turns the UTF-8 text store into cached QStrings for the current language and maps menu and
 * tool-bar command ids to their prompt and tooltip texts. Text calls PrepareTexts on every lookup,
 * so the cache is filled on first use and rebuilt only when TextLanguage has changed.
 * CommandPrompt and CommandTip find the command's table entry and return its text through Text.
 * InstallQtTexts separately loads Qt's own Japanese translation when that language is active and
 * removes it otherwise.
 */
#include "ui/Texts.h"

#include "ui/CommandIds.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <optional>

namespace {

// TextId::Count_ is taken as the number of ids, so each id from 0 up to it indexes one slot of the
// store.
constexpr size_t kTextCount = static_cast<size_t>(TextId::Count_);

// The display texts as Qt strings, made once from the text store (again only when the
// language has changed, which the program does only before its first window).
struct QtTextStore {
    std::array<QString, kTextCount> texts;
    // Empty until the first preparation, so the first comparison in PrepareTexts never matches and
    // the store gets filled.
    std::optional<Language> prepared;
};

// A function-local static, built on the first call, keeps the store for the program's life.
QtTextStore& Store() {
    static QtTextStore store;
    return store;
}

struct CommandTexts {
    int id;
    TextId prompt; // status-bar prompt
    TextId tip;    // tooltip
};

// Prompts (status bar) and tooltips of the menu and tool-bar commands.
constexpr CommandTexts kCommandTexts[] = {
    {cmd::ID_FILE_NEW, TextId::PromptFileNew, TextId::TipFileNew},
    {cmd::ID_FILE_OPEN, TextId::PromptFileOpen, TextId::TipFileOpen},
    {cmd::ID_FILE_SAVE, TextId::PromptFileSave, TextId::TipFileSave},
    {cmd::ID_FILE_SAVE_AS, TextId::PromptFileSaveAs, TextId::TipFileSaveAs},
    {cmd::ID_APP_ABOUT, TextId::PromptAppAbout, TextId::TipAppAbout},
    {cmd::ID_APP_EXIT, TextId::PromptAppExit, TextId::TipAppExit},
    {cmd::ID_HELP_FINDER, TextId::PromptHelpFinder, TextId::TipHelpFinder},
    {cmd::ID_CONTEXT_HELP, TextId::PromptContextHelp, TextId::TipContextHelp},
    {cmd::ID_HELP, TextId::PromptHelp, TextId::TipHelp},
    {cmd::ID_VIEW_TOOLBAR, TextId::PromptViewToolbar, TextId::TipViewToolbar},
    {cmd::ID_VIEW_STATUS_BAR, TextId::PromptViewStatusBar, TextId::TipViewStatusBar},
    {cmd::ID_SAMPLE, TextId::PromptSample, TextId::TipSample},
    {cmd::ID_SUGGEST_FINGERING, TextId::PromptSuggestFingering, TextId::TipSuggestFingering},
    {cmd::ID_REFINGER_ALL, TextId::PromptRefingerAll, TextId::TipRefingerAll},
    {cmd::ID_SOUND_OUTPUT, TextId::PromptSoundOutput, TextId::TipSoundOutput},
    {cmd::ID_PLAY, TextId::PromptPlay, TextId::TipPlay},
    {cmd::ID_PLAY_RANGE, TextId::PromptPlayRange, TextId::TipPlayRange},
    {cmd::ID_PLAY_LIST, TextId::PromptPlayList, TextId::TipPlayList},
    {cmd::ID_STOP, TextId::PromptStop, TextId::TipStop},
    {cmd::ID_MAGNIFIER, TextId::PromptMagnifier, TextId::TipMagnifier},
    {cmd::ID_SCORE_EDIT, TextId::PromptScoreEdit, TextId::TipScoreEdit},
    {cmd::ID_CLEF, TextId::PromptClef, TextId::TipClef},
    {cmd::ID_KEY_SIGNATURE, TextId::PromptKeySignature, TextId::TipKeySignature},
    {cmd::ID_TIME_SIGNATURE, TextId::PromptTimeSignature, TextId::TipTimeSignature},
    {cmd::ID_TEMPO, TextId::PromptTempo, TextId::TipTempo},
    {cmd::ID_INSTRUMENT, TextId::PromptInstrument, TextId::TipInstrument},
    {cmd::ID_MEASURE_DELETE, TextId::PromptMeasureDelete, TextId::TipMeasureDelete},
    {cmd::ID_MEASURE_INSERT, TextId::PromptMeasureInsert, TextId::TipMeasureInsert},
    {cmd::ID_MEASURE_COPY, TextId::PromptMeasureCopy, TextId::TipMeasureCopy},
    {cmd::ID_MEASURE_MOVE, TextId::PromptMeasureMove, TextId::TipMeasureMove},
    {cmd::ID_NEXT_PREVIEW, TextId::PromptNextPreview, TextId::TipNextPreview},
    {cmd::ID_ACC_SHARP, TextId::PromptAccSharp, TextId::TipAccSharp},
    {cmd::ID_ACC_FLAT, TextId::PromptAccFlat, TextId::TipAccFlat},
    {cmd::ID_ACC_NATURAL, TextId::PromptAccNatural, TextId::TipAccNatural},
    {cmd::ID_ACC_NONE, TextId::PromptAccNone, TextId::TipAccNone},
    {cmd::ID_LEN_CLEAR, TextId::PromptLenClear, TextId::TipLenClear},
    {cmd::ID_LEN_HALF, TextId::PromptLenHalf, TextId::TipLenHalf},
    {cmd::ID_LEN_QUARTER, TextId::PromptLenQuarter, TextId::TipLenQuarter},
    {cmd::ID_LEN_EIGHTH, TextId::PromptLenEighth, TextId::TipLenEighth},
    {cmd::ID_LEN_SIXTEENTH, TextId::PromptLenSixteenth, TextId::TipLenSixteenth},
    {cmd::ID_LEN_THIRTY_SECOND, TextId::PromptLenThirtySecond, TextId::TipLenThirtySecond},
    {cmd::ID_TRIPLET, TextId::PromptTriplet, TextId::TipTriplet},
    {cmd::ID_LANGUAGE_JAPANESE, TextId::PromptViewLanguage, TextId::MenuLanguageJapanese},
    {cmd::ID_LANGUAGE_ENGLISH, TextId::PromptViewLanguage, TextId::MenuLanguageEnglish},
    {cmd::ID_HELP_MANUAL, TextId::PromptHelpManual, TextId::TipHelpManual},
};

// Linear search over the table: the first entry with the id wins, and an id not listed gives null,
// which the callers turn into an empty string.
const CommandTexts* FindCommand(int id) {
    for (const CommandTexts& t : kCommandTexts) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace

void PrepareTexts() {
    QtTextStore& store = Store();
    const Language language = TextLanguage();
    // Already built for this language, so a lookup costs only this comparison.
    if (store.prepared == language) {
        return;
    }
    // Every id is converted, replacing in place any QString of an earlier language.
    for (size_t i = 0; i < kTextCount; ++i) {
        store.texts[i] = QString::fromUtf8(TextUtf8(static_cast<TextId>(i)));
    }
    store.prepared = language;
}

// The reference points into the static store and stays valid, but its text is replaced when the
// language changes and PrepareTexts runs again.
const QString& Text(TextId id) {
    PrepareTexts();
    return Store().texts[static_cast<size_t>(id)];
}

QString CommandPrompt(int commandId) {
    const CommandTexts* t = FindCommand(commandId);
    return t ? Text(t->prompt) : QString();
}

QString CommandTip(int commandId) {
    const CommandTexts* t = FindCommand(commandId);
    return t ? Text(t->tip) : QString();
}

bool InstallQtTexts() {
    // One translator for the program's life; installing it twice is harmless.
    static QTranslator translator;
    // Qt's own texts are English: only Japanese needs the translation.
    if (TextLanguage() != Language::Japanese) {
        // Removing it also covers a switch away from Japanese after it was installed.
        QCoreApplication::removeTranslator(&translator);
        return true;
    }
    // Static, so the load is tried at most once; a failed load is remembered and later calls
    // return false without trying again.
    static const bool bLoaded = translator.load(QStringLiteral("qtbase_ja"),
                                                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // False both when the translation files are missing and when installing fails.
    return bLoaded && QCoreApplication::installTranslator(&translator);
}
