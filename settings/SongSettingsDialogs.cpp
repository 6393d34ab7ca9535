/*
 * Defines the song-settings dialogs on top of CTemplateDialog: clef, key signature, time
 * signature, tempo and instrument. Each constructor passes a caption, a size and a control
 * template. OnInitDialog fills in the texts and list rows, and DoDataExchange binds the controls
 * to the public members that the commands preset and read back. g_aTimeSignatures is shared: the
 * time dialog lists it row by row, and TimeSignatureCommand indexes it with the chosen row, so the
 * two stay aligned only while both use this one table.
 */
#include "settings/SongSettingsDialogs.h"

#include "ui/Texts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Used by every dialog here, so each template must contain IDOK and IDCANCEL push buttons.
void SetButtonTexts(CTemplateDialog& dialog) {
    dialog.ControlAs<QPushButton>(IDOK)->setText(Text(TextId::ButtonOk));
    dialog.ControlAs<QPushButton>(IDCANCEL)->setText(Text(TextId::ButtonCancel));
}

// Each entry holds an id, a kind, x, y, width, height and an optional style. In each pair the
// treble button comes before the bass button, matching row 0 treble and row 1 bass in
// ClefDialogUpper and ClefDialogLower.
constexpr ControlSpec kClefTemplate[] = {
    {IDC_UPPER_TREBLE, CtlKind::RadioButton, 15, 22, 43, 10, kStyleGroup},
    {IDC_UPPER_BASS, CtlKind::RadioButton, 15, 35, 43, 10},
    {IDC_UPPER_CLEF_GROUP, CtlKind::GroupBox, 7, 7, 55, 46, kStyleGroup},
    {IDC_LOWER_TREBLE, CtlKind::RadioButton, 15, 74, 43, 10, kStyleGroup},
    {IDC_LOWER_BASS, CtlKind::RadioButton, 15, 88, 43, 10},
    {IDC_LOWER_CLEF_GROUP, CtlKind::GroupBox, 7, 60, 55, 46, kStyleGroup},
    {IDOK, CtlKind::DefPushButton, 69, 12, 38, 14, kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 69, 28, 38, 14, kStyleTabStop},
};

constexpr ControlSpec kKeySignatureTemplate[] = {
    {IDOK, CtlKind::DefPushButton, 93, 22, 43, 14, kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 93, 39, 43, 14, kStyleTabStop},
    {IDC_KEY_LIST, CtlKind::ComboDropList, 9, 22, 70, 270, kStyleTabStop},
    {IDC_KEY_PROMPT, CtlKind::Static, 9, 10, 126, 8, kStyleGroup},
};

constexpr ControlSpec kTimeSignatureTemplate[] = {
    {IDOK, CtlKind::DefPushButton, 83, 23, 40, 14, kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 83, 40, 40, 14, kStyleTabStop},
    {IDC_TIME_LIST, CtlKind::ComboDropList, 7, 23, 65, 238, kStyleTabStop},
    {IDC_TIME_PROMPT, CtlKind::Static, 7, 8, 115, 8, kStyleGroup},
};

// The up-down control sits right next to the edit box; its range is set later, in OnInitDialog.
constexpr ControlSpec kTempoTemplate[] = {
    {IDC_TEMPO, CtlKind::Edit, 6, 27, 40, 16, kStyleTabStop | kStyleCenterText},
    {IDC_TEMPO_SPIN, CtlKind::UpDown, 46, 27, 9, 14, kStyleWrap},
    {IDOK, CtlKind::DefPushButton, 66, 27, 35, 14, kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 102, 27, 35, 14, kStyleTabStop},
    {IDC_TEMPO_PROMPT, CtlKind::Static, 3, 3, 133, 19, kStyleGroup},
};

// The octave buttons are in the order none, up, down, giving rows 0, 1 and 2, which
// InstrumentCommand maps to shifts 0, +1 and -1.
constexpr ControlSpec kInstrumentTemplate[] = {
    {IDC_INSTRUMENT_LIST, CtlKind::ComboDropList, 28, 27, 137, 152, kStyleTabStop},
    {IDC_INSTRUMENT_GROUP, CtlKind::GroupBox, 10, 9, 171, 44},
    {IDC_OCTAVE_NONE, CtlKind::RadioButton, 28, 79, 70, 10, kStyleGroup},
    {IDC_OCTAVE_UP, CtlKind::RadioButton, 28, 91, 70, 10},
    {IDC_OCTAVE_DOWN, CtlKind::RadioButton, 28, 103, 70, 10},
    {IDC_OCTAVE_GROUP, CtlKind::GroupBox, 10, 66, 96, 54, kStyleGroup},
    {IDOK, CtlKind::DefPushButton, 125, 79, 43, 14, kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 125, 97, 43, 14, kStyleTabStop},
};

} // namespace

// Each entry is {beatUnit, beatCount}: 3 halves, 6 quarters and 12 eighths, in the order that
// TimeIndexOf's offsets rely on; 4/4 is row 6.
const TimeSignatureEntry g_aTimeSignatures[kTimeSignatureCount] = {
    {2, 1}, {2, 2}, {2, 3}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5},  {4, 6},  {8, 1},  {8, 2},
    {8, 3}, {8, 4}, {8, 5}, {8, 6}, {8, 7}, {8, 8}, {8, 9}, {8, 10}, {8, 11}, {8, 12},
};

// ---- clef --------------------------------------------------------------------------------------

CClefDialog::CClefDialog(QWidget* parent)
    : CTemplateDialog(parent, Text(TextId::ClefCaption), 115, 117, kClefTemplate) {
    // Every dialog in this file opens the same help section.
    SetHelpSection(QStringLiteral("song-settings"));
}

void CClefDialog::OnInitDialog() {
    ControlAs<QGroupBox>(IDC_UPPER_CLEF_GROUP)->setTitle(Text(TextId::ClefUpperGroup));
    ControlAs<QGroupBox>(IDC_LOWER_CLEF_GROUP)->setTitle(Text(TextId::ClefLowerGroup));
    // Both staves use the same button texts; only the group titles tell upper from lower.
    for (int id : {IDC_UPPER_TREBLE, IDC_LOWER_TREBLE}) {
        ControlAs<QRadioButton>(id)->setText(Text(TextId::ClefTreble));
    }
    for (int id : {IDC_UPPER_BASS, IDC_LOWER_BASS}) {
        ControlAs<QRadioButton>(id)->setText(Text(TextId::ClefBass));
    }
    SetButtonTexts(*this);
}

void CClefDialog::DoDataExchange(CDataExchange& dx) {
    dx.Radio(IDC_LOWER_TREBLE, m_nLowerClef);
    dx.Radio(IDC_UPPER_TREBLE, m_nUpperClef);
}

// ---- key signature ---------------------------------------------------------------------------

CKeySignatureDialog::CKeySignatureDialog(QWidget* parent)
    : CTemplateDialog(parent, Text(TextId::KeySignatureCaption), 145, 65, kKeySignatureTemplate) {
    SetHelpSection(QStringLiteral("song-settings"));
}

void CKeySignatureDialog::OnInitDialog() {
    auto* list = ControlAs<QComboBox>(IDC_KEY_LIST);
    list->clear();
    // Row 0 is no key; the sharps then fill rows 1-7 and the flats rows 8-14, the layout that
    // KeyIndexOf and KeySignatureCommand expect.
    list->addItem(Text(TextId::KeySignatureNone));
    for (int n = 1; n <= 7; ++n) {
        list->addItem(Text(TextId::KeySignatureSharpsFormat).arg(n));
    }
    for (int n = 1; n <= 7; ++n) {
        list->addItem(Text(TextId::KeySignatureFlatsFormat).arg(n));
    }
    ControlAs<QLabel>(IDC_KEY_PROMPT)->setText(Text(TextId::KeySignaturePrompt));
    SetButtonTexts(*this);
}

void CKeySignatureDialog::DoDataExchange(CDataExchange& dx) {
    dx.ListIndex(IDC_KEY_LIST, m_nKeyIndex);
}

// ---- time signature --------------------------------------------------------------------------

CTimeSignatureDialog::CTimeSignatureDialog(QWidget* parent)
    : CTemplateDialog(parent, Text(TextId::TimeSignatureCaption), 131, 67, kTimeSignatureTemplate) {
    SetHelpSection(QStringLiteral("song-settings"));
}

void CTimeSignatureDialog::OnInitDialog() {
    auto* list = ControlAs<QComboBox>(IDC_TIME_LIST);
    list->clear();
    for (const TimeSignatureEntry& e : g_aTimeSignatures) {
        // The format gets the count first and the unit second, so {8,6} is shown with 6 over 8.
        list->addItem(Text(TextId::TimeSignatureFormat).arg(e.beatCount).arg(e.beatUnit));
    }
    ControlAs<QLabel>(IDC_TIME_PROMPT)->setText(Text(TextId::TimeSignaturePrompt));
    SetButtonTexts(*this);
}

void CTimeSignatureDialog::DoDataExchange(CDataExchange& dx) {
    dx.ListIndex(IDC_TIME_LIST, m_nTimeIndex);
}

// ---- tempo -----------------------------------------------------------------------------------

CTempoDialog::CTempoDialog(QWidget* parent)
    : CTemplateDialog(parent, Text(TextId::TempoCaption), 143, 49, kTempoTemplate) {
    SetHelpSection(QStringLiteral("song-settings"));
}

void CTempoDialog::OnInitDialog() {
    // The spin range matches the command's 10..500 check, but a number typed into the edit box is
    // checked only by the command.
    ControlAs<CUpDown>(IDC_TEMPO_SPIN)->SetRange(10, 500);
    ControlAs<QLabel>(IDC_TEMPO_PROMPT)->setText(Text(TextId::TempoPrompt));
    SetButtonTexts(*this);
}

void CTempoDialog::DoDataExchange(CDataExchange& dx) {
    // No bounds here: the command checks the value and says what it must be.
    dx.Int(IDC_TEMPO, m_nBpm, INT32_MIN, INT32_MAX);
}

// ---- instrument ------------------------------------------------------------------------------

CInstrumentDialog::CInstrumentDialog(QWidget* parent)
    : CTemplateDialog(parent, Text(TextId::InstrumentCaption), 194, 133, kInstrumentTemplate) {
    SetHelpSection(QStringLiteral("song-settings"));
}

void CInstrumentDialog::OnInitDialog() {
    auto* list = ControlAs<QComboBox>(IDC_INSTRUMENT_LIST);
    list->clear();
    // Row n is General MIDI program n, so the selected row is stored directly as the song's
    // program.
    for (int program = 0; program < 128; ++program) {
        list->addItem(QString::fromUtf8(GmProgramNameUtf8(program)));
    }
    ControlAs<QGroupBox>(IDC_INSTRUMENT_GROUP)->setTitle(Text(TextId::InstrumentGroup));
    ControlAs<QGroupBox>(IDC_OCTAVE_GROUP)->setTitle(Text(TextId::OctaveGroup));
    ControlAs<QRadioButton>(IDC_OCTAVE_NONE)->setText(Text(TextId::OctaveNone));
    ControlAs<QRadioButton>(IDC_OCTAVE_UP)->setText(Text(TextId::OctaveUp));
    ControlAs<QRadioButton>(IDC_OCTAVE_DOWN)->setText(Text(TextId::OctaveDown));
    SetButtonTexts(*this);
}

void CInstrumentDialog::DoDataExchange(CDataExchange& dx) {
    // The list row is the program number, and the radio row is the octave choice, 0..2.
    dx.ListIndex(IDC_INSTRUMENT_LIST, m_nProgramIndex);
    dx.Radio(IDC_OCTAVE_NONE, m_nOctaveIndex);
}
