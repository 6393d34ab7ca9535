/*
 * Builds the note dialog from a fixed control table and uses five public fields to carry a note's
 * hand, finger, staccato, half-speed and octave-up settings in and out. The constructor gives the
 * base dialog its caption, size and table, and keeps the screen point to open at. OnInitDialog
 * labels every control and then moves the dialog to that point. DoDataExchange binds the two radio
 * groups and three check boxes to the fields, so callers set the fields before DoModal and read
 * them after it is accepted.
 */
#include "view/NoteDialog.h"

#include "ui/Texts.h"

namespace {

// Group box ids take only a caption in OnInitDialog; the radio and check ids are the ones
// DoDataExchange binds.
constexpr int IDC_HAND_GROUP = 104;
constexpr int IDC_HAND_RIGHT = 105;
constexpr int IDC_HAND_LEFT = 106;
constexpr int IDC_FINGER_GROUP = 107;
constexpr int IDC_FINGER_NONE = 108;
constexpr int IDC_STACCATO = 114;
constexpr int IDC_HALF_SPEED = 115;
constexpr int IDC_OCTAVE_UP = 116;

// kStyleGroup on IDC_HAND_RIGHT, IDC_FINGER_NONE and IDC_STACCATO opens a new group at each, so
// the hand radios and the finger radios 108 to 113 form separate groups.
constexpr ControlSpec kNoteTemplate[] = {
    {IDC_HAND_RIGHT, CtlKind::RadioButton, 15, 15, 33, 10, kStyleGroup | kStyleTabStop},
    {IDC_HAND_LEFT, CtlKind::RadioButton, 15, 29, 33, 10},
    {IDC_HAND_GROUP, CtlKind::GroupBox, 6, 4, 45, 39},
    {IDC_FINGER_NONE, CtlKind::RadioButton, 15, 59, 33, 10, kStyleGroup | kStyleTabStop},
    {109, CtlKind::RadioButton, 15, 73, 33, 10},
    {110, CtlKind::RadioButton, 15, 85, 33, 10},
    {111, CtlKind::RadioButton, 15, 99, 33, 10},
    {112, CtlKind::RadioButton, 15, 111, 33, 10},
    {113, CtlKind::RadioButton, 15, 125, 33, 10},
    {IDC_FINGER_GROUP, CtlKind::GroupBox, 6, 48, 45, 93},
    {IDC_STACCATO, CtlKind::CheckBox, 61, 8, 45, 10, kStyleGroup | kStyleTabStop},
    {IDC_HALF_SPEED, CtlKind::CheckBox, 61, 25, 45, 10, kStyleTabStop},
    {IDOK, CtlKind::DefPushButton, 61, 62, 32, 14, kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 61, 78, 32, 14, kStyleTabStop},
    {IDC_OCTAVE_UP, CtlKind::CheckBox, 61, 42, 45, 10, kStyleTabStop},
};

} // namespace

CNoteDialog::CNoteDialog(QWidget* parent, QPoint ptScreen)
    : CTemplateDialog(parent, Text(TextId::NoteDialogCaption), 107, 149, kNoteTemplate),
      m_ptScreen(ptScreen) {
    SetHelpSection(QStringLiteral("note-dialog"));
}

void CNoteDialog::OnInitDialog() {
    // The finger digits are literal strings, while every other label comes from Text.
    const struct {
        int id;
        QString text;
    } labels[] = {
        {IDC_HAND_GROUP, Text(TextId::NoteHandGroup)},
        {IDC_HAND_RIGHT, Text(TextId::NoteHandRight)},
        {IDC_HAND_LEFT, Text(TextId::NoteHandLeft)},
        {IDC_FINGER_GROUP, Text(TextId::NoteFingerGroup)},
        {IDC_FINGER_NONE, Text(TextId::NoteFingerNone)},
        {109, QStringLiteral("1")},
        {110, QStringLiteral("2")},
        {111, QStringLiteral("3")},
        {112, QStringLiteral("4")},
        {113, QStringLiteral("5")},
        {IDC_STACCATO, Text(TextId::NoteStaccato)},
        {IDC_HALF_SPEED, Text(TextId::NoteHalfSpeed)},
        {IDC_OCTAVE_UP, Text(TextId::NoteOctaveUp)},
        {IDOK, Text(TextId::ButtonOk)},
        {IDCANCEL, Text(TextId::ButtonCancel)},
    };
    for (const auto& label : labels) {
        SetControlText(label.id, label.text);
    }
    // The move comes after the labels are set, and m_ptScreen is already in screen coordinates.
    move(m_ptScreen);
}

// Radio binds the group that starts at the given id to a zero-based index, so m_nFinger 0 is
// IDC_FINGER_NONE and 1 to 5 are controls 109 to 113.
void CNoteDialog::DoDataExchange(CDataExchange& dx) {
    dx.Radio(IDC_HAND_RIGHT, m_nHand);
    dx.Radio(IDC_FINGER_NONE, m_nFinger);
    dx.Check(IDC_STACCATO, m_bStaccato);
    dx.Check(IDC_HALF_SPEED, m_bHalfSpeed);
    dx.Check(IDC_OCTAVE_UP, m_bOctaveUp);
}
