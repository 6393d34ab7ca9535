/*
 * Builds the link dialog from a control template: three radio buttons inside a group box, with OK
 * and Cancel beside it. OnInitDialog fills in every control's text and moves the dialog to the
 * screen point given at construction. DoDataExchange ties the radio group to m_nChoice.
 */
#include "view/LinkDialog.h"

#include "ui/Texts.h"

namespace {

constexpr int IDC_LINK_GROUP = 141;
constexpr int IDC_LINK = 142;
constexpr int IDC_GLIDE = 143;
constexpr int IDC_SEPARATE = 144;

// IDC_LINK carries kStyleGroup, so the radio group starts there. OK carries kStyleGroup too, which
// ends the radio group before the push buttons.
constexpr ControlSpec kLinkTemplate[] = {
    {IDC_LINK, CtlKind::RadioButton, 30, 26, 60, 10, kStyleGroup | kStyleTabStop},
    {IDC_GLIDE, CtlKind::RadioButton, 30, 42, 60, 10},
    {IDC_SEPARATE, CtlKind::RadioButton, 30, 58, 60, 10},
    {IDC_LINK_GROUP, CtlKind::GroupBox, 9, 10, 102, 67},
    {IDOK, CtlKind::DefPushButton, 118, 14, 39, 14, kStyleGroup | kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 118, 32, 39, 14, kStyleTabStop},
};

} // namespace

CLinkDialog::CLinkDialog(QWidget* parent, QPoint ptScreen)
    : CTemplateDialog(parent, Text(TextId::LinkDialogCaption), 165, 89, kLinkTemplate),
      m_ptScreen(ptScreen) {
    SetHelpSection(QStringLiteral("links"));
}

void CLinkDialog::OnInitDialog() {
    SetControlText(IDC_LINK_GROUP, Text(TextId::LinkGroup));
    SetControlText(IDC_LINK, Text(TextId::LinkChoiceLink));
    SetControlText(IDC_GLIDE, Text(TextId::LinkChoiceGlide));
    SetControlText(IDC_SEPARATE, Text(TextId::LinkChoiceSeparate));
    SetControlText(IDOK, Text(TextId::ButtonOk));
    SetControlText(IDCANCEL, Text(TextId::ButtonCancel));
    move(m_ptScreen);
}

void CLinkDialog::DoDataExchange(CDataExchange& dx) {
    // The exchange is keyed on IDC_LINK, the first button of the group.
    dx.Radio(IDC_LINK, m_nChoice);
}
