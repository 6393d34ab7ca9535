// Choosing the sound output in the window: the dialog, the remembered choice, the start-up offer
// when the output cannot be opened, and ports that come and go.
#include "ShellTestSupport.h"

#include "../core/FileSizeLimit.h"

#include "playback/FluidSynthBackend.h"
#include "settings/OutputDialog.h"
#include "settings/OutputWatch.h"
#include "settings/SoundSettings.h"
#include "ui/CommandIds.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sstream>

namespace {

using D = COutputDialog;

class OutputDialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        QSettings().clear();
        m_previousLister = COutputDialog::SetPortLister([this](std::string& strError) {
            strError = "no sequencer here";
            return m_aPorts;
        });
    }
    void TearDown() override {
        CTemplateDialog::SetModalHook({});
        COutputDialog::SetPortLister(m_previousLister);
        ShellTest::TearDown();
        QSettings().clear();
    }

    // Answers the next dialog with the function, which returns the dialog's result.
    void AnswerDialog(std::function<int(COutputDialog&)> fn) {
        CTemplateDialog::SetModalHook([this, fn](CTemplateDialog& d) {
            ++m_nDialogs;
            auto* dialog = dynamic_cast<COutputDialog*>(&d);
            EXPECT_NE(dialog, nullptr);
            return dialog ? fn(*dialog) : int(QDialog::Rejected);
        });
    }

    static QComboBox& Outputs(COutputDialog& d) {
        return *d.ControlAs<QComboBox>(D::IDC_OUTPUT_LIST);
    }
    static QStringList Items(QComboBox& combo) {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        return items;
    }
    static int Ok(COutputDialog& d) {
        QTest::mouseClick(d.ControlAs<QPushButton>(IDOK), Qt::LeftButton);
        return d.result();
    }

    std::vector<std::string> m_aPorts;
    MidiPortLister m_previousLister;
    int m_nDialogs = 0;
};

} // namespace

TEST_F(OutputDialogTest, ChosenInTheMenuAndRememberedForTheNextStart) {
    ASSERT_TRUE(Start());
    m_aPorts = {"Midi Through:Midi Through Port-0 14:0", "Digital Piano:Digital Piano MIDI 1 24:0"};

    // The command sits in the Tools menu of the menu bar.
    QAction* command = Frame().Action(cmd::ID_SOUND_OUTPUT);
    ASSERT_NE(command, nullptr);
    QMenu* tools = nullptr;
    for (QAction* a : Frame().menuBar()->actions()) {
        if (a->menu() && a->menu()->actions().contains(command))
            tools = a->menu();
    }
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->title(), Text(TextId::MenuTools));

    // First the synthesizer with another volume and a SoundFont of the list.
    QString chosenSoundFont;
    AnswerDialog([&](COutputDialog& d) {
        EXPECT_EQ(Items(Outputs(d)),
                  QStringList({Text(TextId::SynthName), QString::fromStdString(m_aPorts[0]),
                               QString::fromStdString(m_aPorts[1])}));
        EXPECT_EQ(Outputs(d).currentIndex(), 0);
        EXPECT_TRUE(d.Control(D::IDC_VOLUME)->isEnabled());
        d.ControlAs<QSlider>(D::IDC_VOLUME)->setValue(80);
        EXPECT_EQ(d.ControlAs<QLabel>(D::IDC_VOLUME_VALUE)->text(), "80 %");
        auto* soundFonts = d.ControlAs<QComboBox>(D::IDC_SOUNDFONT);
        soundFonts->setCurrentIndex(soundFonts->count() - 1);
        chosenSoundFont = soundFonts->currentData().toString();
        return Ok(d);
    });
    command->trigger();
    EXPECT_EQ(m_nDialogs, 1);
    {
        const QSettings settings;
        EXPECT_EQ(settings.value("sound/output").toString(), "synth");
        EXPECT_EQ(settings.value("sound/volume").toInt(), 80);
        EXPECT_EQ(settings.value("sound/soundfont").toString(), chosenSoundFont);
    }
    EXPECT_EQ(Doc().m_pPlayer->m_pMidiOut->m_options.m_nVolume, 80);

    // Then the piano: volume and SoundFont greyed, the port remembered without its numbers.
    AnswerDialog([&](COutputDialog& d) {
        EXPECT_EQ(d.ControlAs<QSlider>(D::IDC_VOLUME)->value(), 80);
        Outputs(d).setCurrentIndex(2);
        EXPECT_FALSE(d.Control(D::IDC_VOLUME)->isEnabled());
        EXPECT_FALSE(d.Control(D::IDC_SOUNDFONT)->isEnabled());
        return Ok(d);
    });
    command->trigger();
    EXPECT_EQ(QSettings().value("sound/output").toString(), "Digital Piano:Digital Piano MIDI 1");
    EXPECT_TRUE(Doc().m_pPlayer->m_pMidiOut->IsOpen());

    // The file on disk holds it, and the next start uses it.
    QSettings().sync();
    QFile file(QSettings().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Digital Piano:Digital Piano MIDI 1"));
    m_pApp.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Doc().m_pPlayer->m_pMidiOut->m_options.m_strPort,
              "Digital Piano:Digital Piano MIDI 1");
    EXPECT_EQ(Doc().m_pPlayer->m_pMidiOut->m_options.m_nVolume, 80);
}

// A new output (a synthesizer loading its SoundFont) opens on a worker thread: the window goes
// on handling its events meanwhile instead of freezing for the load.
TEST_F(OutputDialogTest, SwitchingOpensTheNewOutputWithoutStoppingTheWindow) {
    ASSERT_TRUE(Start());
    m_aPorts = {"Digital Piano:Digital Piano MIDI 1 24:0"};
    // The new output's open waits for an event handled by the UI thread (at most 10 s).
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool bReleased = false;
        bool bOpenedOffTheUiThread = false;
    };
    auto gate = std::make_shared<Gate>();
    m_pRecording->m_fnBeforeOpen = [gate] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [gate] {
                std::lock_guard<std::mutex> lock(gate->mutex);
                gate->bReleased = true;
                gate->cv.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->bOpenedOffTheUiThread =
            gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->bReleased; });
    };
    AnswerDialog([&](COutputDialog& d) {
        Outputs(d).setCurrentIndex(1);
        return Ok(d);
    });
    Frame().Action(cmd::ID_SOUND_OUTPUT)->trigger();
    m_pRecording->m_fnBeforeOpen = {};
    EXPECT_TRUE(gate->bOpenedOffTheUiThread);
    EXPECT_EQ(Doc().m_pPlayer->m_pMidiOut->m_options.m_strPort,
              "Digital Piano:Digital Piano MIDI 1");
    EXPECT_TRUE(Doc().m_pPlayer->m_pMidiOut->IsOpen());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(OutputDialogTest, CommandLineOptionsWinForTheRunAndAreNotStored) {
    MidiOutOptions stored;
    stored.m_strPort = "Digital Piano";
    stored.m_strSoundFont = "/remembered.sf2";
    stored.m_nVolume = 65;
    SaveSoundSettings(stored);
    MidiOutOptions commandLine;
    commandLine.m_strPort = "synth";
    commandLine.m_strAudioFile = "take.wav";

    ASSERT_TRUE(Start({}, commandLine));
    EXPECT_EQ(Doc().m_pPlayer->m_pMidiOut->m_options.m_strPort, "synth");
    EXPECT_EQ(Doc().m_pPlayer->m_pMidiOut->m_options.m_strSoundFont, "/remembered.sf2");
    EXPECT_EQ(Doc().m_pPlayer->m_pMidiOut->m_options.m_strAudioFile, "take.wav");
    EXPECT_EQ(Doc().m_pPlayer->m_pMidiOut->m_options.m_nVolume, 65);

    // Only the volume changes: the command line's synthesizer and audio file are not stored.
    AnswerDialog([&](COutputDialog& d) {
        d.ControlAs<QSlider>(D::IDC_VOLUME)->setValue(20);
        return Ok(d);
    });
    Frame().Action(cmd::ID_SOUND_OUTPUT)->trigger();
    const MidiOutOptions now = LoadSoundSettings();
    EXPECT_EQ(now.m_strPort, "Digital Piano");
    EXPECT_EQ(now.m_strSoundFont, "/remembered.sf2");
    EXPECT_EQ(now.m_nVolume, 20);
    EXPECT_FALSE(QSettings().contains("sound/audiofile"));

    // A volume that is no number reads as the default.
    QSettings().setValue("sound/volume", "loud");
    EXPECT_EQ(LoadSoundSettings().m_nVolume, kDefaultSynthVolume);

    // One out of range is held to the range, and a SoundFont longer than any path is refused;
    // the start logs each once.
    QSettings().setValue("sound/volume", -5);
    QSettings().setValue("sound/soundfont", QString(1 << 20, QLatin1Char('x')));
    const MidiOutOptions odd = LoadSoundSettings();
    EXPECT_EQ(odd.m_nVolume, kMinSynthVolume);
    EXPECT_EQ(odd.m_strSoundFont, "");
    std::ostringstream log;
    const MidiOutOptions started = StartupMidiOutOptions({}, log);
    EXPECT_EQ(started.m_nVolume, kMinSynthVolume);
    EXPECT_EQ(started.m_strSoundFont, "");
    const std::string strLog = log.str();
    EXPECT_EQ(std::count(strLog.begin(), strLog.end(), '\n'), 2) << strLog;
    EXPECT_NE(strLog.find("-5"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("sound/soundfont"), std::string::npos) << strLog;
}

TEST_F(OutputDialogTest, AtStartAFailedOutputOffersTheDialog) {
    // Yes, and an output chosen: the start goes on with it.
    m_pRecording->m_nFailOpen = 1;
    m_nextAnswers = {QMessageBox::Yes};
    AnswerDialog([&](COutputDialog& d) { return Ok(d); });
    ASSERT_TRUE(Start());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(m_nDialogs, 1);
    EXPECT_TRUE(Doc().m_pPlayer->m_pMidiOut->IsOpen());
    EXPECT_TRUE(Frame().isVisible());

    // No: the program closes as before, without the dialog.
    m_pApp.reset();
    m_boxes.clear();
    m_nDialogs = 0;
    m_pRecording->m_nFailOpen = 1;
    m_nextAnswers = {QMessageBox::No};
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_nDialogs, 0);

    // Yes, then Cancel: closes too.
    m_pApp.reset();
    m_pRecording->m_nFailOpen = 1;
    m_nextAnswers = {QMessageBox::Yes};
    AnswerDialog([&](COutputDialog& d) {
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_nDialogs, 1);
}

TEST_F(OutputDialogTest, ARememberedPortThatIsGoneIsShownAsSuchAndAsked) {
    MidiOutOptions stored;
    stored.m_strPort = "Digital Piano:Digital Piano MIDI 1";
    SaveSoundSettings(stored);
    m_pRecording->m_nFailOpen = 1; // the unplugged piano cannot be opened
    m_nextAnswers = {QMessageBox::Yes};
    AnswerDialog([&](COutputDialog& d) {
        EXPECT_EQ(Outputs(d).currentText(),
                  Text(TextId::OutputPortMissingFormat).arg("Digital Piano:Digital Piano MIDI 1"));
        EXPECT_TRUE(d.ControlAs<QLabel>(D::IDC_OUTPUT_PORTS)->text().contains("no sequencer here"));
        Outputs(d).setCurrentIndex(0);
        return Ok(d);
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(QSettings().value("sound/output").toString(), "synth");
}

TEST_F(OutputDialogTest, RefreshListsPortsPluggedInSinceAndKeepsTheChoice) {
    ASSERT_TRUE(Start());
    m_aPorts = {"Midi Through:Midi Through Port-0 14:0"};
    AnswerDialog([&](COutputDialog& d) {
        EXPECT_EQ(Outputs(d).count(), 2);
        EXPECT_EQ(d.ControlAs<QLabel>(D::IDC_OUTPUT_PORTS)->text(),
                  Text(TextId::OutputPortCountFormat).arg(1));
        Outputs(d).setCurrentIndex(1);

        // A piano is plugged in and takes the first place.
        m_aPorts = {"Digital Piano:Digital Piano MIDI 1 24:0",
                    "Midi Through:Midi Through Port-0 14:0"};
        QTest::mouseClick(d.ControlAs<QPushButton>(D::IDC_OUTPUT_REFRESH), Qt::LeftButton);
        EXPECT_EQ(Items(Outputs(d)),
                  QStringList({Text(TextId::SynthName), QString::fromStdString(m_aPorts[0]),
                               QString::fromStdString(m_aPorts[1])}));
        EXPECT_EQ(Outputs(d).currentIndex(), 2); // still Midi Through
        EXPECT_EQ(d.Choice().m_strPort, "Midi Through:Midi Through Port-0");

        // The chosen port goes away: it stays chosen, marked as not connected.
        m_aPorts = {"Digital Piano:Digital Piano MIDI 1 24:0"};
        QTest::mouseClick(d.ControlAs<QPushButton>(D::IDC_OUTPUT_REFRESH), Qt::LeftButton);
        EXPECT_EQ(Outputs(d).count(), 3);
        EXPECT_EQ(Outputs(d).currentText(),
                  Text(TextId::OutputPortMissingFormat).arg("Midi Through:Midi Through Port-0"));
        d.reject();
        return d.result();
    });
    Frame().Action(cmd::ID_SOUND_OUTPUT)->trigger();
    EXPECT_EQ(m_nDialogs, 1);
    EXPECT_FALSE(QSettings().contains("sound/output"));
}

TEST_F(OutputDialogTest, TestChordSoundsThroughTheChosenOutputAndEndsWithTheDialog) {
    ASSERT_TRUE(Start());
    m_pRecording->Clear();
    AnswerDialog([&](COutputDialog& d) {
        auto* test = d.ControlAs<QPushButton>(D::IDC_OUTPUT_TEST);
        EXPECT_TRUE(test->isEnabled());
        QTest::mouseClick(test, Qt::LeftButton);
        // Note-ons now, the note-offs when the chord ends or the dialog closes.
        std::vector<uint32_t> aOn = {PackShortMsg(0xC0, 0, 0)};
        for (int nKey : kTestChordKeys)
            aOn.push_back(PackShortMsg(0x90, nKey, 96));
        EXPECT_EQ(m_pRecording->ShortMessages(), aOn);
        d.reject();
        return d.result();
    });
    Frame().Action(cmd::ID_SOUND_OUTPUT)->trigger();
    const std::vector<uint32_t> aSent = m_pRecording->ShortMessages();
    ASSERT_EQ(aSent.size(), 9u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(aSent[5 + i], PackShortMsg(0x80, kTestChordKeys[i], 0));
}

TEST_F(OutputDialogTest, AnOutputThatGoesAwayWhilePlayingStopsTheSongAndSaysSo) {
    ASSERT_TRUE(Start());
    COutputWatch* watch = Frame().findChild<COutputWatch*>();
    ASSERT_NE(watch, nullptr);
    CSequencer& player = *Doc().m_pPlayer;
    // A long note, so that the song still plays when the output goes.
    AddStreamTrack(
        player, {0x00, 0x90, 60, 0x60, 0x83, 0xFF, 0x7F, 0x80, 60, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    ASSERT_EQ(player.Start(), 0);

    EXPECT_FALSE(watch->Check()); // all well: the song goes on
    EXPECT_TRUE(player.IsRunning());

    m_pRecording->m_bLost = true;
    m_nextAnswers = {QMessageBox::Yes};
    AnswerDialog([&](COutputDialog& d) {
        // The device is closed now: OK opens the chosen output again.
        EXPECT_FALSE(Doc().m_pPlayer->m_pMidiOut->IsOpen());
        m_pRecording->m_bLost = false;
        return Ok(d);
    });
    EXPECT_TRUE(watch->Check());
    EXPECT_FALSE(player.IsRunning());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains("recorder"));
    EXPECT_TRUE(m_boxes[0].text.contains("the recording has been cut off"));
    EXPECT_EQ(m_boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(m_nDialogs, 1);
    EXPECT_TRUE(player.m_pMidiOut->IsOpen());
    EXPECT_FALSE(watch->Check());
}

TEST_F(OutputDialogTest, AnAudioFileThatCannotBeWrittenAnyMoreIsToldOnceInTheWindow) {
    if (FindSoundFont().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    // Started with --audio-file: the embedded synthesizer records into the file from the start.
    const QString path = m_dir.filePath(QStringLiteral("take.wav"));
    MidiOutOptions options;
    options.m_strAudioFile = path.toStdString();
    m_pApp = std::make_unique<CMelvoraApp>(LockPath(), RecoveryFolder());
    ASSERT_TRUE(m_pApp->InitInstance({}, options));
    // The synthesizer opens once the window has been painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame().View()->OutputPending(); }, 10000));
    ASSERT_TRUE(Doc().m_pPlayer->m_pMidiOut->IsOpen());
    EXPECT_TRUE(m_boxes.empty());

    // The disk fills up (a file-size limit below what is written stands for it): the next
    // write (of a note played now) fails, and the window says so within about a second.
    bool bTold;
    {
        const FileSizeLimit limit(1);
        Doc().m_pPlayer->m_pMidiOut->SendShort(0x90, 60, 100);
        bTold = QTest::qWaitFor([&] { return !m_boxes.empty(); }, 5000);
    }
    ASSERT_TRUE(bTold);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(m_boxes[0].text.contains(path));

    // Told once; the writing has stopped with a header that matches what the file holds.
    COutputWatch* watch = Frame().findChild<COutputWatch*>();
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->CheckAudioFile());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 44);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qint64 nDataBytes = p[40] | p[41] << 8 | p[42] << 16 | qint64(p[43]) << 24;
    EXPECT_EQ(nDataBytes, bytes.size() - 44);
    // Nothing more is written: closing the output ends its writer thread, and the file is
    // still what it was.
    Doc().m_pPlayer->m_pMidiOut->Close();
    EXPECT_EQ(QFileInfo(path).size(), bytes.size());
}
