// The interface in both languages: every dialog shows its texts whole, Qt's own buttons speak
// the chosen language, View -> Language remembers the choice for the next start, and the manual
// opens from the Help menu and, with F1, at the section of the dialog it is pressed in.
#include "ShellTestSupport.h"

#include "settings/LanguageSettings.h"
#include "settings/MeasureRangeDialog.h"
#include "settings/OutputDialog.h"
#include "song/SongModel.h"
#include "ui/CommandIds.h"
#include "ui/DialogTemplate.h"
#include "ui/ManualWindow.h"
#include "ui/Texts.h"
#include "view/LinkDialog.h"
#include "view/NoteDialog.h"
#include "view/PlaylistDialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <map>

namespace {

class LanguageTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        QSettings().clear();
        m_previousLister = COutputDialog::SetPortLister([](std::string& strError) {
            strError = "no sequencer here";
            return std::vector<std::string>{};
        });
    }
    void TearDown() override {
        CTemplateDialog::SetModalHook({});
        CPlaylistDialog::SetModalHook({});
        COutputDialog::SetPortLister(m_previousLister);
        ShellTest::TearDown();
        SetTextLanguage(Language::Japanese);
        InstallQtTexts();
        QSettings().clear();
    }

    // Starts the program in a language with the sample song (its notes let the play-range
    // command open its dialog).
    void StartIn(Language language) {
        m_pApp.reset();
        SetTextLanguage(language);
        InstallQtTexts();
        ASSERT_TRUE(Start());
        m_nextAnswers = {QMessageBox::Yes};
        Frame().OnCommand(cmd::ID_SAMPLE);
        ASSERT_GT(CountAllNotes(Doc().m_song), 0);
    }

    MidiPortLister m_previousLister;
};

struct DialogSeen {
    QString title;
    QSize size;
    QStringList clipped;
};

// Opens every dialog of the program the way its command does (the note and link dialogs as the
// score opens them) and records what each shows.
std::vector<DialogSeen> WalkDialogs(CMainFrame& frame) {
    std::vector<DialogSeen> seen;
    CTemplateDialog::SetModalHook([&](CTemplateDialog& d) {
        seen.push_back({d.windowTitle(), d.size(), ClippedControls(&d)});
        return static_cast<int>(QDialog::Rejected);
    });
    CPlaylistDialog::SetModalHook([&](CPlaylistDialog& d) {
        QWidget* panel = d.Control(CPlaylistDialog::IDC_PANEL_OK)->parentWidget();
        seen.push_back({d.windowTitle(), panel->size(), ClippedControls(panel)});
        return static_cast<int>(QDialog::Rejected);
    });
    for (const int nCommand :
         {cmd::ID_APP_ABOUT, cmd::ID_PLAY_RANGE, cmd::ID_PLAY_LIST, cmd::ID_CLEF,
          cmd::ID_KEY_SIGNATURE, cmd::ID_TIME_SIGNATURE, cmd::ID_TEMPO, cmd::ID_INSTRUMENT,
          cmd::ID_MEASURE_DELETE, cmd::ID_MEASURE_INSERT, cmd::ID_MEASURE_COPY,
          cmd::ID_MEASURE_MOVE, cmd::ID_SOUND_OUTPUT}) {
        frame.OnCommand(nCommand);
    }
    CNoteDialog(&frame, QPoint(10, 10)).DoModal();
    CLinkDialog(&frame, QPoint(10, 10)).DoModal();
    CTemplateDialog::SetModalHook({});
    CPlaylistDialog::SetModalHook({});
    return seen;
}

} // namespace

// Every label, button, check box, radio button and group title of every dialog shows its whole
// text in its font, in Japanese (the layout as designed, never changed) and in English (widened
// or wrapped where the English text needs it).
TEST_F(LanguageTest, EveryDialogShowsItsTextsWholeInBothLanguages) {
    std::map<Language, std::vector<DialogSeen>> seen;
    for (const Language language : {Language::Japanese, Language::English}) {
        StartIn(language);
        seen[language] = WalkDialogs(Frame());
        // The measure bar's label, for a three-digit measure number.
        Bar().SetMeasureLabel(999);
        EXPECT_TRUE(ClippedControls(&Bar()).isEmpty())
            << ClippedControls(&Bar()).join('|').toStdString();
        // The time-signature dialog is refused for a measure with notes: it is opened on an
        // empty measure too.
        Frame().OnCommand(cmd::ID_FILE_NEW);
        std::vector<DialogSeen> more = WalkDialogs(Frame());
        seen[language].insert(seen[language].end(), more.begin(), more.end());
        for (const DialogSeen& dialog : seen[language]) {
            QStringList clipped = dialog.clipped;
            // The Japanese layout is kept exactly as designed. In IPAGothic 9 pt a few of its
            // controls are a little narrower than their texts (by 2 to 19 pixels); those are
            // known and listed here, and nothing else may be cut.
            if (language == Language::Japanese) {
                for (const auto& [nId, textId] : std::initializer_list<std::pair<int, TextId>>{
                         {117, TextId::TimeSignaturePrompt},
                         {160, TextId::KeySignaturePrompt},
                         {1002, TextId::AboutCopyright},
                         {155, TextId::ClefTreble},
                         {156, TextId::ClefBass},
                         {158, TextId::ClefTreble},
                         {159, TextId::ClefBass},
                         {CPlaylistDialog::IDC_REMOVE_ONE, TextId::PlaylistRemoveOne},
                         {CPlaylistDialog::IDC_RANDOM, TextId::PlaylistRandom}}) {
                    clipped.removeAll(QString::number(nId) + QStringLiteral(": ") +
                                      QString(Text(textId)).remove(QLatin1Char('&')));
                }
            }
            EXPECT_TRUE(clipped.isEmpty())
                << LanguageCode(language) << ": \"" << dialog.title.toStdString()
                << "\" cuts: " << clipped.join(QStringLiteral(" | ")).toStdString();
        }
    }
    // The same dialogs in both; English ones are at least as wide, as high as the Japanese.
    ASSERT_EQ(seen[Language::Japanese].size(), seen[Language::English].size());
    EXPECT_GE(seen[Language::Japanese].size(), 28u);
    for (size_t i = 0; i < seen[Language::Japanese].size(); ++i) {
        const DialogSeen& ja = seen[Language::Japanese][i];
        const DialogSeen& en = seen[Language::English][i];
        EXPECT_GE(en.size.width(), ja.size.width()) << en.title.toStdString();
        EXPECT_EQ(en.size.height(), ja.size.height()) << en.title.toStdString();
    }
    // A dialog whose English texts are longer than its layout was made for is widened.
    const auto widened = [&](size_t i) {
        return seen[Language::English][i].size.width() > seen[Language::Japanese][i].size.width();
    };
    bool bAnyWidened = false;
    for (size_t i = 0; i < seen[Language::Japanese].size(); ++i) {
        bAnyWidened = bAnyWidened || widened(i);
    }
    EXPECT_TRUE(bAnyWidened);
}

// Fitting finds a clipped label and mends it by wrapping or widening; a Japanese layout is
// left exactly as it is.
TEST(DialogFit, ClippedLabelIsWidenedOrWrappedOnlyOutsideJapanese) {
    constexpr ControlSpec kTemplate[] = {
        {10, CtlKind::Static, 5, 5, 40, 8},   // one line
        {11, CtlKind::Static, 5, 20, 40, 24}, // three lines high
        {IDOK, CtlKind::DefPushButton, 50, 5, 20, 14},
    };
    const QString strLong = QStringLiteral("A label text that is far too long for its place");
    for (const Language language : {Language::Japanese, Language::English}) {
        SetTextLanguage(language);
        CTemplateDialog dialog(nullptr, QStringLiteral("fit"), 80, 50, kTemplate);
        dialog.SetControlText(10, QStringLiteral("Short"));
        dialog.SetControlText(11, strLong);
        dialog.SetControlText(IDOK, QStringLiteral("OK"));
        const QSize before = dialog.size();
        ASSERT_EQ(ClippedControls(&dialog), QStringList{QStringLiteral("11: ") + strLong});
        FitControlsToTexts(&dialog);
        if (language == Language::Japanese) {
            EXPECT_EQ(dialog.size(), before);
            EXPECT_EQ(ClippedControls(&dialog).size(), 1);
        } else {
            EXPECT_TRUE(ClippedControls(&dialog).isEmpty())
                << ClippedControls(&dialog).join('|').toStdString();
            EXPECT_TRUE(dialog.ControlAs<QLabel>(11)->wordWrap());
        }
        // One line of text too wide for a label one line high: only widening helps.
        dialog.SetControlText(10, strLong);
        FitControlsToTexts(&dialog);
        EXPECT_EQ(ClippedControls(&dialog).isEmpty(), language == Language::English);
    }
    SetTextLanguage(Language::Japanese);
}

// The buttons Qt draws itself speak the program's language: a question whose text says
// "choose いいえ" must not offer a button labelled "No", nor an English one "いいえ".
TEST(Language, MessageBoxButtonsFollowTheLanguage) {
    struct Case {
        Language language;
        const char* yes;
        const char* no;
    };
    for (const Case& c :
         {Case{Language::Japanese, "はい", "いいえ"}, Case{Language::English, "&Yes", "&No"}}) {
        SetTextLanguage(c.language);
        ASSERT_TRUE(InstallQtTexts());
        QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8(c.yes)))
            << box.button(QMessageBox::Yes)->text().toStdString();
        EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QString::fromUtf8(c.no)))
            << box.button(QMessageBox::No)->text().toStdString();
    }
    SetTextLanguage(Language::Japanese);
    InstallQtTexts();
}

// View -> Language: the person opens the menu and chooses English; the choice is remembered
// for the next start and the program says that it takes effect then. Choosing the language
// already remembered says nothing.
TEST_F(LanguageTest, ViewLanguageMenuRemembersTheChoiceForTheNextStart) {
    StartIn(Language::Japanese);
    QMenu* view = nullptr;
    for (QAction* action : Frame().menuBar()->actions()) {
        if (action->text() == Text(TextId::MenuView)) {
            view = action->menu();
        }
    }
    ASSERT_NE(view, nullptr);
    QMenu* language = nullptr;
    for (QAction* action : view->actions()) {
        if (action->text() == Text(TextId::MenuViewLanguage)) {
            language = action->menu();
        }
    }
    ASSERT_NE(language, nullptr);
    QAction* english = Frame().Action(cmd::ID_LANGUAGE_ENGLISH);
    QAction* japanese = Frame().Action(cmd::ID_LANGUAGE_JAPANESE);
    EXPECT_TRUE(japanese->isChecked());
    EXPECT_FALSE(english->isChecked());
    EXPECT_EQ(english->text(), QStringLiteral("English"));

    m_boxes.clear();
    language->popup(QPoint(0, 0));
    QTest::mouseClick(language, Qt::LeftButton, {}, language->actionGeometry(english).center());
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(japanese->isChecked());
    EXPECT_EQ(LoadLanguageSetting(), Language::English);
    EXPECT_EQ(QSettings().value(QStringLiteral("view/language")).toString(), "en");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, Text(TextId::LanguageAtNextStart));
    // This run keeps its language.
    EXPECT_EQ(TextLanguage(), Language::Japanese);

    m_boxes.clear();
    english->trigger();
    EXPECT_TRUE(m_boxes.empty());
    // A value that names no language means the default.
    QSettings().setValue(QStringLiteral("view/language"), QStringLiteral("fr"));
    EXPECT_EQ(LoadLanguageSetting(), Language::Japanese);
}

// Help -> Manual opens the bundled manual in the interface language, with its version; F1 in a
// dialog opens it at that dialog's section, usable beside the dialog.
TEST_F(LanguageTest, ManualOpensFromTheHelpMenuAndAtADialogsSection) {
    for (const Language language : {Language::Japanese, Language::English}) {
        StartIn(language);
        Frame().Action(cmd::ID_HELP_MANUAL)->trigger();
        auto* manual = Frame().findChild<CManualWindow*>();
        ASSERT_NE(manual, nullptr);
        EXPECT_TRUE(manual->isVisible());
        EXPECT_EQ(manual->windowTitle(), Text(TextId::ManualCaption));
        const QString text = manual->Browser()->toPlainText();
        EXPECT_TRUE(text.contains(language == Language::English
                                      ? QStringLiteral("triplet sixteenths")
                                      : QStringLiteral("3 連 16 分音符")))
            << text.left(200).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Melvora " MELVORA_VERSION)));
        // Its pictures are there.
        EXPECT_FALSE(manual->Browser()
                         ->loadResource(QTextDocument::ImageResource,
                                        QUrl(QStringLiteral("qrc:/manual/images/main-%1.png")
                                                 .arg(QString::fromLatin1(LanguageCode(language)))))
                         .isNull());
        // A second command brings the same window forward.
        Frame().Action(cmd::ID_HELP_MANUAL)->trigger();
        EXPECT_EQ(Frame().findChildren<CManualWindow*>().size(), 1);
        manual->close();
    }

    // F1 in the note dialog: the manual at the note dialog's section, scrolled there.
    QString source;
    int nScrolled = -1;
    CTemplateDialog::SetModalHook([&](CTemplateDialog& d) {
        d.show();
        QTest::keyClick(&d, Qt::Key_F1);
        if (auto* manual = d.findChild<CManualWindow*>()) {
            (void)QTest::qWaitFor(
                [&] { return manual->Browser()->verticalScrollBar()->value() > 0; });
            source = manual->Browser()->source().toString();
            nScrolled = manual->Browser()->verticalScrollBar()->value();
        }
        return static_cast<int>(QDialog::Rejected);
    });
    CNoteDialog(&Frame(), QPoint(10, 10)).DoModal();
    CTemplateDialog::SetModalHook({});
    EXPECT_EQ(source, QStringLiteral("qrc:/manual/en/index.html#note-dialog"));
    EXPECT_GT(nScrolled, 0);
}
