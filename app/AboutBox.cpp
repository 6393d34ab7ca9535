/*
 * Builds the About dialog from a fixed control template and fills in its texts when the dialog
 * initialises. CTemplateDialog creates the icon, two labels and the OK button from kAboutTemplate,
 * and OnInitDialog then looks each one up by its identifier, so every ID it uses must appear in
 * the template.
 */
#include "app/AboutBox.h"

#include "ui/Texts.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int IDC_ABOUT_ICON = 1000;
constexpr int IDC_ABOUT_VERSION = 1001;
constexpr int IDC_ABOUT_TEXT = 1002;

constexpr ControlSpec kAboutTemplate[] = {
    {IDC_ABOUT_ICON, CtlKind::Icon, 11, 10, 20, 20},
    {IDC_ABOUT_VERSION, CtlKind::Static, 40, 10, 119, 8},
    {IDC_ABOUT_TEXT, CtlKind::Static, 40, 25, 119, 8},
    {IDOK, CtlKind::DefPushButton, 178, 7, 50, 14, kStyleGroup | kStyleTabStop},
};

} // namespace

CAboutBox::CAboutBox(QWidget* parent)
    : CTemplateDialog(parent, Text(TextId::AboutCaption), 235, 55, kAboutTemplate) {}

void CAboutBox::OnInitDialog() {
    // The version line puts the program name and the build's version macro into one translated
    // pattern.
    ControlAs<QLabel>(IDC_ABOUT_VERSION)
        ->setText(Text(TextId::AboutVersionFormat)
                      .arg(Text(TextId::AppName), QStringLiteral(MELVORA_VERSION)));
    ControlAs<QLabel>(IDC_ABOUT_TEXT)->setText(Text(TextId::AboutCopyright));
    ControlAs<QPushButton>(IDOK)->setText(Text(TextId::ButtonOk));
}
