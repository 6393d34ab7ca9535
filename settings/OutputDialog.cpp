/*
 * Lets the user pick the document player's MIDI output (the built-in synthesizer at entry 0, or a
 * port), the synthesizer's SoundFont and volume, and the MIDI input with its echo. The combo boxes
 * are filled from port listers that can be replaced, and Choice() turns the current selections
 * into MidiOutOptions, built on top of the device's present options. The output is switched as
 * soon as it is applied, by OK or by the test button, through OpenWhileWaiting, which keeps the
 * event loop running while a backend opens. Cancel switches back to the options the dialog started
 * with. A 250 ms timer keeps the test button in step with playback, and a single-shot timer ends
 * the test chord.
 */
#include "settings/OutputDialog.h"

#include "document/MelvoraDoc.h"
#include "playback/FluidSynthBackend.h"
#include "playback/MidiInBackends.h"
#include "playback/Sequencer.h"
#include "playback/Transport.h"
#include "settings/SoundSettings.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <atomic>
#include <thread>

namespace {

using D = COutputDialog;

// Each row gives a control's id, its kind, four numbers placing and sizing it in the 300 x 193
// dialog, and its style flags; the ids are the ones the constructor and the handlers look up.
constexpr ControlSpec kOutputTemplate[] = {
    {D::IDC_OUTPUT_LABEL, CtlKind::Static, 7, 9, 56, 8},
    {D::IDC_OUTPUT_LIST, CtlKind::ComboDropList, 66, 7, 170, 120, kStyleGroup | kStyleTabStop},
    {D::IDC_OUTPUT_REFRESH, CtlKind::PushButton, 240, 6, 53, 14, kStyleTabStop},
    {D::IDC_OUTPUT_PORTS, CtlKind::Static, 66, 24, 227, 34},
    {D::IDC_SYNTH_GROUP, CtlKind::GroupBox, 7, 60, 286, 54},
    {D::IDC_SOUNDFONT_LABEL, CtlKind::Static, 14, 76, 52, 8},
    {D::IDC_SOUNDFONT, CtlKind::ComboDropList, 66, 74, 170, 120, kStyleGroup | kStyleTabStop},
    {D::IDC_SOUNDFONT_BROWSE, CtlKind::PushButton, 240, 73, 46, 14, kStyleTabStop},
    {D::IDC_VOLUME_LABEL, CtlKind::Static, 14, 95, 52, 8},
    {D::IDC_VOLUME, CtlKind::Slider, 64, 92, 174, 15, kStyleTabStop},
    {D::IDC_VOLUME_VALUE, CtlKind::StaticRight, 240, 95, 30, 8},
    {D::IDC_INPUT_GROUP, CtlKind::GroupBox, 7, 118, 286, 46},
    {D::IDC_INPUT_LABEL, CtlKind::Static, 14, 134, 52, 8},
    {D::IDC_INPUT_LIST, CtlKind::ComboDropList, 66, 132, 170, 120, kStyleGroup | kStyleTabStop},
    {D::IDC_INPUT_ECHO, CtlKind::CheckBox, 66, 148, 220, 10, kStyleGroup | kStyleTabStop},
    {D::IDC_OUTPUT_TEST, CtlKind::PushButton, 7, 172, 64, 14, kStyleGroup | kStyleTabStop},
    {IDOK, CtlKind::DefPushButton, 186, 172, 50, 14, kStyleGroup | kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 243, 172, 50, 14, kStyleTabStop},
};

// Replaceable lister for output ports, set through SetPortLister; while it is empty, FillOutputs
// falls back to SystemMidiPortLister.
MidiPortLister& PortLister() {
    static MidiPortLister s_lister;
    return s_lister;
}

// Replaceable lister for input ports; while it is empty, FillInputs calls ListExternalMidiInputs
// instead.
MidiPortLister& InputPortLister() {
    static MidiPortLister s_lister;
    return s_lister;
}

// Decides whether ApplyChoice can skip a switch. Only the port, SoundFont, volume and audio file
// are compared, so a change of input or echo alone never reopens the output.
bool SameOutput(const MidiOutOptions& a, const MidiOutOptions& b) {
    return a.m_strPort == b.m_strPort && a.m_strSoundFont == b.m_strSoundFont &&
           a.m_nVolume == b.m_nVolume && a.m_strAudioFile == b.m_strAudioFile;
}

// Converts with QFile's file-name encoding, the same one ToPath uses in the other direction.
QString FromPath(const std::string& strPath) {
    return QFile::decodeName(strPath.c_str());
}

std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A combo box's popup wide enough for its longest entry.
void FitPopup(QComboBox* combo) {
    // The 8 pixels leave room beyond the widest text of column 0.
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 8);
}

// The options of the document's output device (the defaults for a document without a player).
MidiOutOptions DeviceOptions(const CMelvoraDoc& doc) {
    return doc.m_pPlayer ? doc.m_pPlayer->m_pMidiOut->m_options : MidiOutOptions{};
}

} // namespace

// Installs a lister and hands back the one it replaces, so the caller can put that one back; an
// empty lister restores the system listing.
MidiPortLister COutputDialog::SetPortLister(MidiPortLister lister) {
    MidiPortLister previous = std::move(PortLister());
    PortLister() = std::move(lister);
    return previous;
}

// Works as SetPortLister does, for the input list; an empty lister restores
// ListExternalMidiInputs.
MidiPortLister COutputDialog::SetInputPortLister(MidiPortLister lister) {
    MidiPortLister previous = std::move(InputPortLister());
    InputPortLister() = std::move(lister);
    return previous;
}

// m_original is taken once, here, from the device. Cancel returns to it, and Choice keeps its port
// and input names while their entries stay selected.
COutputDialog::COutputDialog(QWidget* parent, CMelvoraDoc& doc)
    : CTemplateDialog(parent, Text(TextId::OutputDialogCaption), 300, 193, kOutputTemplate),
      m_doc(doc), m_original(DeviceOptions(doc)) {
    SetHelpSection(QStringLiteral("sound"));
    ControlAs<QLabel>(IDC_OUTPUT_LABEL)->setText(Text(TextId::OutputLabel));
    ControlAs<QLabel>(IDC_OUTPUT_LABEL)->setBuddy(Control(IDC_OUTPUT_LIST));
    ControlAs<QPushButton>(IDC_OUTPUT_REFRESH)->setText(Text(TextId::OutputRefresh));
    ControlAs<QGroupBox>(IDC_SYNTH_GROUP)->setTitle(Text(TextId::OutputSynthGroup));
    ControlAs<QLabel>(IDC_SOUNDFONT_LABEL)->setText(Text(TextId::SoundFontLabel));
    ControlAs<QLabel>(IDC_SOUNDFONT_LABEL)->setBuddy(Control(IDC_SOUNDFONT));
    ControlAs<QPushButton>(IDC_SOUNDFONT_BROWSE)->setText(Text(TextId::SoundFontBrowse));
    ControlAs<QLabel>(IDC_VOLUME_LABEL)->setText(Text(TextId::VolumeLabel));
    ControlAs<QLabel>(IDC_VOLUME_LABEL)->setBuddy(Control(IDC_VOLUME));
    ControlAs<QPushButton>(IDC_OUTPUT_TEST)->setText(Text(TextId::OutputTest));
    ControlAs<QGroupBox>(IDC_INPUT_GROUP)->setTitle(Text(TextId::InputGroup));
    ControlAs<QLabel>(IDC_INPUT_LABEL)->setText(Text(TextId::InputLabel));
    ControlAs<QLabel>(IDC_INPUT_LABEL)->setBuddy(Control(IDC_INPUT_LIST));
    ControlAs<QCheckBox>(IDC_INPUT_ECHO)->setText(Text(TextId::InputEcho));
    ControlAs<QPushButton>(IDOK)->setText(Text(TextId::ButtonOk));
    ControlAs<QPushButton>(IDCANCEL)->setText(Text(TextId::ButtonCancel));
    ControlAs<QLabel>(IDC_OUTPUT_PORTS)->setWordWrap(true);

    auto* volume = ControlAs<QSlider>(IDC_VOLUME);
    volume->setRange(kMinSynthVolume, kMaxSynthVolume);
    volume->setPageStep(10);
    volume->setTickPosition(QSlider::TicksBelow);
    volume->setTickInterval(10);

    // Every change of output, SoundFont or volume re-runs UpdateControls, which greys the
    // synthesizer part and refreshes the tooltips and the volume text.
    connect(ControlAs<QComboBox>(IDC_OUTPUT_LIST), &QComboBox::currentIndexChanged, this,
            [this] { UpdateControls(); });
    connect(ControlAs<QComboBox>(IDC_SOUNDFONT), &QComboBox::currentIndexChanged, this,
            [this] { UpdateControls(); });
    connect(volume, &QSlider::valueChanged, this, [this] { UpdateControls(); });
    connect(ControlAs<QPushButton>(IDC_OUTPUT_REFRESH), &QPushButton::clicked, this,
            &COutputDialog::OnRefresh);
    connect(ControlAs<QPushButton>(IDC_OUTPUT_TEST), &QPushButton::clicked, this,
            &COutputDialog::OnTest);
    connect(ControlAs<QPushButton>(IDC_SOUNDFONT_BROWSE), &QPushButton::clicked, this,
            &COutputDialog::OnBrowse);

    // Polls every 250 ms whether the song is playing, which UpdateControls reflects on the test
    // button.
    m_playingCheck.setInterval(250);
    connect(&m_playingCheck, &QTimer::timeout, this, [this] { UpdateControls(); });
    // Ends the test chord kTestChordMs after OnTest starts it.
    m_chordEnd.setSingleShot(true);
    connect(&m_chordEnd, &QTimer::timeout, this, [this] { EndTestChord(); });
}

// A chord still sounding when the dialog goes is stopped, so its notes do not hang on the output.
COutputDialog::~COutputDialog() {
    EndTestChord();
}

// Each list is filled before its current index is recorded as the original one; Choice compares
// the current selections against these indexes.
void COutputDialog::OnInitDialog() {
    FillOutputs(m_original.m_strPort);
    m_nOriginalEntry = ControlAs<QComboBox>(IDC_OUTPUT_LIST)->currentIndex();
    FillSoundFonts(m_original.m_strSoundFont);
    ControlAs<QSlider>(IDC_VOLUME)->setValue(m_original.m_nVolume);
    FillInputs(m_original.m_strInput);
    m_nOriginalInput = ControlAs<QComboBox>(IDC_INPUT_LIST)->currentIndex();
    ControlAs<QCheckBox>(IDC_INPUT_ECHO)->setChecked(m_original.m_bEcho);
    UpdateControls();
    m_playingCheck.start();
}

void COutputDialog::FillOutputs(const std::string& strSelect) {
    std::string strError;
    // An installed lister wins, then the system lister; if both are empty, no ports are listed and
    // the entries come from an empty port list.
    const MidiPortLister& lister = PortLister() ? PortLister() : SystemMidiPortLister();
    const std::vector<std::string> aPorts = lister ? lister(strError) : std::vector<std::string>();
    m_aEntries = ListMidiOutEntries(aPorts);
    int nSelect = FindMidiOutEntry(m_aEntries, strSelect);
    // Worked case: with ports A and B connected and a remembered port C, C is not found, so it is
    // appended with an empty label and shown with the missing-port text at the last index.
    if (nSelect < 0) {
        // A remembered port that is not connected now stays visible as such.
        m_aEntries.push_back({strSelect, {}});
        nSelect = static_cast<int>(m_aEntries.size()) - 1;
    }
    auto* list = ControlAs<QComboBox>(IDC_OUTPUT_LIST);
    // Blocks currentIndexChanged while the list is rebuilt, so UpdateControls does not run on a
    // half-filled list; both callers run it afterwards.
    const QSignalBlocker blocker(list);
    list->clear();
    for (size_t i = 0; i < m_aEntries.size(); ++i) {
        const MidiOutEntry& entry = m_aEntries[i];
        QString text;
        // Entry 0 is the built-in synthesizer, whatever its port name; UpdateControls enables the
        // SoundFont and volume controls only for this entry.
        if (i == 0)
            text = Text(TextId::SynthName);
        else if (entry.m_strLabel.empty())
            text =
                Text(TextId::OutputPortMissingFormat).arg(QString::fromStdString(entry.m_strPort));
        else
            text = QString::fromStdString(entry.m_strLabel);
        list->addItem(text);
        // The tooltip repeats the text, and UpdateControls copies it onto the combo box itself.
        list->setItemData(static_cast<int>(i), text, Qt::ToolTipRole);
    }
    list->setCurrentIndex(nSelect);
    FitPopup(list);

    auto* ports = ControlAs<QLabel>(IDC_OUTPUT_PORTS);
    // With no ports, the label shows the lister's error text, which may be empty; otherwise it
    // shows the port count.
    if (aPorts.empty())
        ports->setText(Text(TextId::OutputNoPortsFormat).arg(QString::fromStdString(strError)));
    else
        ports->setText(Text(TextId::OutputPortCountFormat).arg(aPorts.size()));
}

void COutputDialog::FillInputs(const std::string& strSelect) {
    std::string strError;
    // Unlike FillOutputs, there is no system lister here; without an installed lister, the
    // external inputs are asked for directly.
    const MidiPortLister& lister = InputPortLister();
    const std::vector<std::string> aPorts =
        lister ? lister(strError) : ListExternalMidiInputs(strError);
    m_aInputs = ListMidiInEntries(aPorts);
    int nSelect = FindMidiInEntry(m_aInputs, strSelect);
    if (nSelect < 0) {
        // A remembered port that is not connected now stays visible as such.
        m_aInputs.push_back({strSelect, {}});
        nSelect = static_cast<int>(m_aInputs.size()) - 1;
    }
    auto* list = ControlAs<QComboBox>(IDC_INPUT_LIST);
    const QSignalBlocker blocker(list);
    list->clear();
    for (size_t i = 0; i < m_aInputs.size(); ++i) {
        const MidiInEntry& entry = m_aInputs[i];
        QString text;
        // The none and computer-keyboard entries are recognised by their special names, not by
        // their position.
        if (entry.m_strInput == kMidiInNone)
            text = Text(TextId::InputNone);
        else if (entry.m_strInput == kMidiInKeyboard)
            text = Text(TextId::InputComputerKeyboard);
        else if (entry.m_strLabel.empty())
            text =
                Text(TextId::OutputPortMissingFormat).arg(QString::fromStdString(entry.m_strInput));
        else
            text = QString::fromStdString(entry.m_strLabel);
        list->addItem(text);
        list->setItemData(static_cast<int>(i), text, Qt::ToolTipRole);
    }
    list->setCurrentIndex(nSelect);
    FitPopup(list);
}

void COutputDialog::FillSoundFonts(const std::string& strSelect) {
    auto* list = ControlAs<QComboBox>(IDC_SOUNDFONT);
    const QSignalBlocker blocker(list);
    // Item data is the path that Choice returns. The first item, Automatic, has empty data, so
    // choosing it yields an empty SoundFont path.
    list->clear();
    // "Automatic": the first SoundFont of the usual places, as when none is chosen.
    const std::string strFound = FindSoundFont();
    list->addItem(
        strFound.empty()
            ? Text(TextId::SoundFontAutoNone)
            : Text(TextId::SoundFontAutoFormat).arg(QFileInfo(FromPath(strFound)).fileName()),
        QString());
    // Every SoundFont of the usual places, each file once (some names are links to others).
    QStringList seen;
    // Unreadable files are skipped, and a file reached under several names is kept under the first
    // name met, compared by canonical path.
    for (const std::string& strPath : SoundFontSearchPaths()) {
        const QFileInfo info(FromPath(strPath));
        if (!info.isReadable() || seen.contains(info.canonicalFilePath()))
            continue;
        seen.append(info.canonicalFilePath());
        // Text and data are the path as found, not the resolved one.
        list->addItem(info.filePath(), info.filePath());
    }
    // Selecting last lets a path outside the usual places be added as an extra item.
    SelectSoundFont(strSelect);
}

void COutputDialog::SelectSoundFont(const std::string& strPath) {
    auto* list = ControlAs<QComboBox>(IDC_SOUNDFONT);
    const QString path = FromPath(strPath);
    // Matched exactly on item data; a path not in the list, such as one picked by Browse, is
    // appended with itself as both text and data.
    int nIndex = list->findData(path);
    if (nIndex < 0) {
        list->addItem(path, path);
        nIndex = list->count() - 1;
    }
    list->setCurrentIndex(nIndex);
    // Tooltips are redone each time: the Automatic item shows the file FindSoundFont finds now,
    // and every other item shows its own path.
    const std::string strFound = FindSoundFont();
    for (int i = 0; i < list->count(); ++i) {
        const QString data = list->itemData(i).toString();
        list->setItemData(i, data.isEmpty() ? FromPath(strFound) : data, Qt::ToolTipRole);
    }
    FitPopup(list);
}

MidiOutOptions COutputDialog::Choice() const {
    // Starts from the device's present options, so fields the dialog does not show, such as the
    // audio file, keep their values.
    MidiOutOptions choice = DeviceOptions(m_doc);
    const int nEntry = ControlAs<QComboBox>(IDC_OUTPUT_LIST)->currentIndex();
    // Entry 0 means the synthesizer and is stored as an empty port. An out-of-range index other
    // than the original one leaves the device's port unchanged.
    if (nEntry == m_nOriginalEntry)
        choice.m_strPort = m_original.m_strPort; // as the user or the command line named it
    else if (nEntry == 0)
        choice.m_strPort.clear();
    else if (nEntry > 0 && nEntry < static_cast<int>(m_aEntries.size()))
        choice.m_strPort = m_aEntries[static_cast<size_t>(nEntry)].m_strPort;
    choice.m_strSoundFont = ToPath(ControlAs<QComboBox>(IDC_SOUNDFONT)->currentData().toString());
    choice.m_nVolume = ControlAs<QSlider>(IDC_VOLUME)->value();
    // The input follows the same rule as the output, without the special entry 0.
    const int nInput = ControlAs<QComboBox>(IDC_INPUT_LIST)->currentIndex();
    if (nInput == m_nOriginalInput)
        choice.m_strInput = m_original.m_strInput; // as the user or the command line named it
    else if (nInput >= 0 && nInput < static_cast<int>(m_aInputs.size()))
        choice.m_strInput = m_aInputs[static_cast<size_t>(nInput)].m_strInput;
    choice.m_bEcho = ControlAs<QCheckBox>(IDC_INPUT_ECHO)->isChecked();
    return choice;
}

void COutputDialog::UpdateControls() {
    const bool bSynth = ControlAs<QComboBox>(IDC_OUTPUT_LIST)->currentIndex() == 0;
    for (int nId : {IDC_SYNTH_GROUP, IDC_SOUNDFONT_LABEL, IDC_SOUNDFONT, IDC_SOUNDFONT_BROWSE,
                    IDC_VOLUME_LABEL, IDC_VOLUME, IDC_VOLUME_VALUE})
        Control(nId)->setEnabled(bSynth);
    // Each combo box shows its current item's tooltip as its own.
    for (int nId : {IDC_OUTPUT_LIST, IDC_SOUNDFONT}) {
        auto* combo = ControlAs<QComboBox>(nId);
        combo->setToolTip(combo->currentData(Qt::ToolTipRole).toString());
    }
    ControlAs<QLabel>(IDC_VOLUME_VALUE)
        ->setText(Text(TextId::VolumeFormat).arg(ControlAs<QSlider>(IDC_VOLUME)->value()));
    // The test chord would sound into the song: it waits until the song has stopped.
    const bool bPlaying = m_doc.m_pPlayer && m_doc.m_pPlayer->IsRunning();
    auto* test = ControlAs<QPushButton>(IDC_OUTPUT_TEST);
    test->setEnabled(!bPlaying);
    // The tooltip says why the button is disabled and is cleared again once the song stops.
    test->setToolTip(bPlaying ? Text(TextId::OutputTestWhilePlaying) : QString());
}

// The entries are rebuilt from a new port listing, so the selected index and the recorded original
// index are both turned into port names first and looked up again afterwards.
void COutputDialog::OnRefresh() {
    const auto keyOf = [this](int nEntry) {
        return nEntry >= 0 && nEntry < static_cast<int>(m_aEntries.size())
                   ? m_aEntries[static_cast<size_t>(nEntry)].m_strPort
                   : std::string();
    };
    const std::string strCurrent = keyOf(ControlAs<QComboBox>(IDC_OUTPUT_LIST)->currentIndex());
    const std::string strOriginal = keyOf(m_nOriginalEntry);
    // The ports may have come, gone or moved: both outputs are found again by their names.
    FillOutputs(strCurrent);
    // When the original port is also the current one, FillOutputs appends it if it is missing, so
    // it is found again. Otherwise a vanished original gives a negative index, and from then on
    // Choice takes every selection from its entry.
    m_nOriginalEntry = FindMidiOutEntry(m_aEntries, strOriginal);
    // The same for the inputs.
    const auto inputOf = [this](int nEntry) {
        return nEntry >= 0 && nEntry < static_cast<int>(m_aInputs.size())
                   ? m_aInputs[static_cast<size_t>(nEntry)].m_strInput
                   : std::string();
    };
    const std::string strInput = inputOf(ControlAs<QComboBox>(IDC_INPUT_LIST)->currentIndex());
    const std::string strOriginalInput = inputOf(m_nOriginalInput);
    FillInputs(strInput);
    m_nOriginalInput = FindMidiInEntry(m_aInputs, strOriginalInput);
    UpdateControls();
}

void COutputDialog::OnBrowse() {
    // Starts in the folder of the selected SoundFont, or in /usr/share/sounds for the Automatic
    // item, whose data is empty.
    const QString current = ControlAs<QComboBox>(IDC_SOUNDFONT)->currentData().toString();
    const QString folder =
        current.isEmpty() ? QStringLiteral("/usr/share/sounds") : QFileInfo(current).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, Text(TextId::SoundFontDialogCaption),
                                                      folder, Text(TextId::SoundFontFilter));
    // A cancelled file dialog returns an empty path and changes nothing.
    if (!path.isEmpty())
        SelectSoundFont(ToPath(path));
}

// Returns true when nothing needs switching: there is no player, or the output is open and its
// compared options are unchanged. Otherwise it switches the transport's output at once. On failure
// it warns and returns false. On success, m_bSwitched makes Cancel switch back later.
bool COutputDialog::ApplyChoice() {
    CSequencer* pPlayer = m_doc.m_pPlayer;
    if (!pPlayer)
        return true;
    const MidiOutOptions choice = Choice();
    if (pPlayer->m_pMidiOut->IsOpen() && SameOutput(choice, pPlayer->m_pMidiOut->m_options))
        return true;
    // The sounding test chord is released before the switch, so its note-offs reach the output
    // that got the note-ons.
    EndTestChord();
    std::string strError;
    // The transport opens the new backend through OpenWhileWaiting, which runs Open off the
    // interface thread.
    const MidiOutOpener opener = [this](IMidiOutBackend& backend, std::string& strWhy) {
        return OpenWhileWaiting(backend, strWhy);
    };
    if (m_doc.m_pTransport->SwitchOutput(choice, m_doc.m_song.m_nProgram, strError, opener) != 0) {
        ShowMessageBox(this,
                       Text(TextId::OutputSwitchFailedFormat).arg(QString::fromStdString(strError)),
                       QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    m_bSwitched = true;
    return true;
}

// Runs backend.Open on a worker thread while this thread keeps handling events, then returns its
// result. Meanwhile the dialog is disabled and m_bOpening is set, which makes done and OnTest
// return early. The locals are captured by reference; the worker is joined before nResult is read
// and before they go out of scope.
int COutputDialog::OpenWhileWaiting(IMidiOutBackend& backend, std::string& strError) {
    std::atomic<bool> bDone{false};
    int nResult = 1;
    std::thread worker([&] {
        nResult = backend.Open(strError);
        bDone = true;
        // Wakes the loop below.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    m_bOpening = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // WaitForMoreEvents sleeps until an event arrives. The empty queued call the worker posts
    // after setting bDone is such an event, so the loop sees bDone without polling.
    while (!bDone) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    m_bOpening = false;
    return nResult;
}

// Compares the resolved names of the chosen input and the original input. The input is kept only
// when the names match and the device's open state fits (open unless the choice is none); then
// only the echo is updated, on the device and in the stored options. Otherwise ApplyMidiInChoice
// reopens the input. On failure, the selection is set to none without signals, and none becomes
// the original.
bool COutputDialog::ApplyInput() {
    const MidiOutOptions choice = Choice();
    CMidiInDevice& input = *m_doc.m_pMidiIn;
    const std::string strChosen = ChosenMidiInput(choice.m_strInput);
    const std::string strOpen = ChosenMidiInput(m_original.m_strInput);
    // The open input stays as it is when it is still the one chosen (held keys go on sounding).
    if (strChosen == strOpen && input.IsOpen() == (strChosen != kMidiInNone)) {
        input.SetEcho(choice.m_bEcho);
        m_doc.m_pPlayer->m_pMidiOut->m_options.m_bEcho = choice.m_bEcho;
        return true;
    }
    std::string strError;
    if (ApplyMidiInChoice(input, m_doc.m_pPlayer->m_pMidiOut->m_options, choice, strError) != 0) {
        ShowMessageBox(this,
                       Text(TextId::InputOpenFailedFormat).arg(QString::fromStdString(strError)),
                       QMessageBox::Warning, QMessageBox::Ok);
        const QSignalBlocker blocker(ControlAs<QComboBox>(IDC_INPUT_LIST));
        ControlAs<QComboBox>(IDC_INPUT_LIST)
            ->setCurrentIndex(FindMidiInEntry(m_aInputs, kMidiInNone));
        m_original.m_strInput = kMidiInNone;
        m_nOriginalInput = ControlAs<QComboBox>(IDC_INPUT_LIST)->currentIndex();
        return false;
    }
    return true;
}

// Does nothing while the song plays or an output opens. ApplyChoice runs first, so the chord
// sounds on the output now selected, which already switches the device; a failed switch ends the
// test.
void COutputDialog::OnTest() {
    CSequencer* pPlayer = m_doc.m_pPlayer;
    if (!pPlayer || pPlayer->IsRunning() || m_bOpening || !ApplyChoice())
        return;
    EndTestChord();
    // The chord uses the song's program; true sends the notes on, and EndTestChord sends the same
    // call with false.
    SendTestChord(*pPlayer->m_pMidiOut, m_doc.m_song.m_nProgram, true);
    m_bChordSounding = true;
    m_chordEnd.start(kTestChordMs);
}

// Stopping the timer first keeps a pending timeout from ending a chord started later. Only a
// sounding chord is ended, so repeated calls send nothing, and without a player no note-offs are
// sent.
void COutputDialog::EndTestChord() {
    m_chordEnd.stop();
    if (!m_bChordSounding)
        return;
    m_bChordSounding = false;
    if (m_doc.m_pPlayer)
        SendTestChord(*m_doc.m_pPlayer->m_pMidiOut, m_doc.m_song.m_nProgram, false);
}

// Accept applies the output, then the input, then remembers the choice together with the device's
// command-line options; either failure keeps the dialog open. Cancel returns to m_original only if
// a switch happened, and ignores a failure to do so. Both paths end the chord and stop polling
// before the base class closes the dialog.
void COutputDialog::done(int nResult) {
    if (m_bOpening)
        return; // closed while an output opens: the opening ends first
    if (nResult == QDialog::Accepted) {
        if (!ApplyChoice())
            return; // the previous output plays on; the dialog stays open
        if (!ApplyInput())
            return; // the input is none; the dialog stays open
        RememberMidiOutChoice(Choice(), m_doc.m_pPlayer
                                            ? m_doc.m_pPlayer->m_pMidiOut->m_commandLineOptions
                                            : MidiOutOptions{});
    } else if (m_bSwitched && m_doc.m_pPlayer) {
        // Cancel: back to the output the dialog started with, when it can still be opened.
        std::string strIgnored;
        // Released before switching back, so the note-offs go to the output that sounded the
        // chord.
        EndTestChord();
        SwitchMidiOutput(*m_doc.m_pPlayer, m_original, m_doc.m_song.m_nProgram, strIgnored);
    }
    EndTestChord();
    m_playingCheck.stop();
    CTemplateDialog::done(nResult);
}
