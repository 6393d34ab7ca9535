/*
 * Drives dialogs built from a table of control specs in dialog units, whose four int32 members are
 * moved to and from controls by id in DoDataExchange. UpdateData(false) pushes the members into
 * the controls, and UpdateData(true) or TryAccept reads them back. The tests replace process-wide
 * hooks in place of the event loop, message boxes and reports of mismatched ids, and put them back
 * before returning so later tests see the usual behaviour. Further tests cover the about box, Qt's
 * own button texts and how long message texts are cut to fit.
 */
#include "ShellTestSupport.h"

#include "ui/CommandIds.h"
#include "ui/DialogTemplate.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

// A dialog of the kind the settings commands use: an integer with up-down arrows, a radio group,
// a check box and a drop-down list.
class CSampleDialog : public CTemplateDialog {
public:
    // Each row gives id, kind, x, y, width and height in dialog units, then style flags. Only 148
    // of the three radio buttons starts a group, and Radio(148, ...) counts the index from it: 148
    // is 0, 149 is 1, 150 is 2.
    static constexpr ControlSpec kTemplate[] = {
        {152, CtlKind::Edit, 10, 27, 36, 14, kStyleTabStop | kStyleCenterText},
        {153, CtlKind::UpDown, 46, 27, 9, 14, kStyleWrap},
        {148, CtlKind::RadioButton, 28, 79, 70, 10, kStyleGroup},
        {149, CtlKind::RadioButton, 28, 91, 70, 10},
        {150, CtlKind::RadioButton, 28, 103, 70, 10},
        {147, CtlKind::GroupBox, 10, 66, 96, 54, kStyleGroup},
        {114, CtlKind::CheckBox, 61, 8, 45, 10, kStyleGroup},
        {146, CtlKind::ComboDropList, 28, 27, 137, 152, kStyleTabStop},
        {IDOK, CtlKind::DefPushButton, 125, 79, 43, 14, kStyleTabStop},
        {IDCANCEL, CtlKind::PushButton, 125, 97, 43, 14, kStyleTabStop},
    };

    // 194 by 133 are dialog units; the pixel size follows from the dialog font's base units, as
    // the placement test checks.
    CSampleDialog() : CTemplateDialog(nullptr, QStringLiteral("t"), 194, 133, kTemplate) {}

    int32_t m_nTempo = 120;
    // -1 selects none of the radio buttons, so after the first exchange no button of the group is
    // checked.
    int32_t m_nOctave = -1;
    int32_t m_bStaccato = 1;
    int32_t m_nProgram = 2;

protected:
    // The three items give the list indices 0 to 2, so the starting m_nProgram of 2 has an item to
    // select.
    void OnInitDialog() override {
        ControlAs<CUpDown>(153)->SetRange(10, 500);
        ControlAs<QComboBox>(146)->addItems({"a", "b", "c"});
    }
    // The 10 and 500 bounds reject both out-of-range and non-numeric text on reading back, and the
    // message then names both bounds.
    void DoDataExchange(CDataExchange& dx) override {
        dx.Int(152, m_nTempo, 10, 500);
        dx.Radio(148, m_nOctave);
        dx.Check(114, m_bStaccato);
        dx.ListIndex(146, m_nProgram);
    }
};

// The sample dialog's exchange with mistyped ids: one that does not exist and ones of controls of
// another kind than exchanged.
class CMistypedDialog : public CSampleDialog {
protected:
    // Each call is expected to reach the missing-control handler, in call order, and to leave its
    // member untouched.
    void DoDataExchange(CDataExchange& dx) override {
        dx.Int(151, m_nTempo, 10, 500); // no such control
        dx.Radio(114, m_nOctave);       // a check box, not a radio button
        dx.Check(146, m_bStaccato);     // a drop-down list
        dx.ListIndex(152, m_nProgram);  // an edit field
    }
};

} // namespace

TEST(DialogTemplate, AnExchangeOfAControlTheDialogLacksIsReported) {
    std::vector<int> reported;
    // The previous handler is returned so that it can be put back at the end; it must not be
    // empty, because the test run installs one that fails the test.
    const CDataExchange::MissingControlHandler previous = CDataExchange::SetMissingControlHandler(
        [&](const CTemplateDialog&, int id) { reported.push_back(id); });
    EXPECT_TRUE(previous) << "the tests run with a handler that fails the test";

    CMistypedDialog dialog;
    dialog.UpdateData(false);
    EXPECT_EQ(reported, (std::vector<int>{151, 114, 146, 152}));
    reported.clear();
    // Mismatched ids are reported but are not a validation failure, so reading back still returns
    // true.
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(reported, (std::vector<int>{151, 114, 146, 152}));
    // Nothing was exchanged.
    EXPECT_EQ(dialog.m_nTempo, 120);
    EXPECT_EQ(dialog.m_nOctave, -1);
    EXPECT_EQ(dialog.m_bStaccato, 1);
    EXPECT_EQ(dialog.m_nProgram, 2);

    CDataExchange::SetMissingControlHandler(previous);
}

TEST(DialogTemplate, PlacesControlsInDialogUnitsOfTheDialogFont) {
    // The horizontal unit is a quarter of the base width and the vertical one an eighth of the
    // base height, with halves rounded up: 157 * 6 / 4 = 235.5 gives 236, and 11 * 12 / 8 = 16.5
    // gives 17.
    EXPECT_EQ(DialogUnitsToPixels(QRect(52, 2, 157, 11), QSize(6, 12)), QRect(78, 3, 236, 17));
    EXPECT_EQ(DialogUnitsToPixels(QRect(4, 4, 32, 8), QSize(7, 14)), QRect(7, 7, 56, 14));

    CSampleDialog dialog;
    const QSize base = dialog.BaseUnits();
    EXPECT_GT(base.width(), 0);
    // Each control is named with its decimal id.
    EXPECT_EQ(dialog.Control(152)->objectName(), "152");
    EXPECT_EQ(dialog.Control(152)->geometry(), DialogUnitsToPixels(QRect(10, 27, 36, 14), base));
    EXPECT_EQ(dialog.size(), DialogUnitsToPixels(QRect(0, 0, 194, 133), base).size());
}

TEST(DialogTemplate, ExchangesDataAndKeepsTheDialogOpenOnABadNumber) {
    std::vector<MessageBoxRequest> boxes;
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return QMessageBox::Ok;
    });
    CSampleDialog dialog;
    std::vector<int> results;
    // The modal hook runs in place of the event loop, and DoModal returns whatever the hook
    // returns.
    CTemplateDialog::SetModalHook([&](CTemplateDialog& d) {
        // The members reached the controls; no radio button is checked for index -1.
        EXPECT_EQ(d.ControlAs<QLineEdit>(152)->text(), "120");
        EXPECT_FALSE(d.ControlAs<QRadioButton>(148)->isChecked());
        EXPECT_TRUE(d.ControlAs<QCheckBox>(114)->isChecked());
        EXPECT_EQ(d.ControlAs<QComboBox>(146)->currentIndex(), 2);

        // Out of range and not a number: the message, the dialog stays open.
        for (const char* bad : {"501", "abc"}) {
            d.ControlAs<QLineEdit>(152)->setText(bad);
            // Each rejected value shows one message box and leaves the dialog open, so two boxes
            // are expected in all.
            EXPECT_FALSE(d.TryAccept());
            EXPECT_FALSE(d.result() == QDialog::Accepted);
        }
        d.ControlAs<QLineEdit>(152)->setText("90");
        // The third radio button of the group, read back as index 2.
        d.ControlAs<QRadioButton>(150)->setChecked(true);
        d.ControlAs<QCheckBox>(114)->setChecked(false);
        d.ControlAs<QComboBox>(146)->setCurrentIndex(0);
        EXPECT_TRUE(d.TryAccept());
        return d.result();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    CTemplateDialog::SetModalHook({});
    SetMessageBoxHook({});

    // The first box is the one for "501", the out-of-range entry.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.contains("10") && boxes[0].text.contains("500"));
    EXPECT_EQ(dialog.m_nTempo, 90);
    EXPECT_EQ(dialog.m_nOctave, 2);
    EXPECT_EQ(dialog.m_bStaccato, 0);
    EXPECT_EQ(dialog.m_nProgram, 0);
}

TEST(DialogTemplate, UpDownStepsWithinItsRangeAndWraps) {
    CSampleDialog dialog;
    auto* upDown = dialog.ControlAs<CUpDown>(153);
    auto* edit = dialog.ControlAs<QLineEdit>(152);
    ASSERT_EQ(upDown->Buddy(), edit);
    // The same 10 to 500 range that OnInitDialog sets.
    upDown->SetRange(10, 500);
    // Wrapping follows kStyleWrap: 500 + 1 gives 10 and 10 - 1 gives 500. Text that is out of
    // range or not a number lands on the nearer bound without a step being added: "900" with -1
    // gives 500, and "3" or "x" with +1 gives 10.
    const struct {
        const char* from;
        int step;
        const char* to;
    } cases[] = {
        {"120", +1, "121"}, {"500", +1, "10"},  {"10", -1, "500"},
        {"x", +1, "10"},    {"900", -1, "500"}, {"3", +1, "10"},
    };
    for (const auto& c : cases) {
        edit->setText(c.from);
        upDown->Step(c.step);
        EXPECT_EQ(edit->text(), c.to) << c.from << " " << c.step;
    }
}

TEST_F(ShellTest, AboutBoxNamesTheProgramAndItsVersion) {
    ASSERT_TRUE(Start());
    QString version;
    // The hook reads label 1001 and closes the dialog, so the about command returns without a
    // window left open.
    CTemplateDialog::SetModalHook([&](CTemplateDialog& d) {
        version = d.ControlAs<QLabel>(1001)->text();
        d.TryAccept();
        return d.result();
    });
    Frame().OnCommand(cmd::ID_APP_ABOUT);
    CTemplateDialog::SetModalHook({});
    // The label must end in three dot-separated numbers after the program name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Melvora .* \\d+\\.\\d+\\.\\d+$"))
                    .match(version)
                    .hasMatch())
        << version.toStdString();
}

// The buttons Qt draws itself speak the program's language: a question whose text says
// "choose いいえ" must not offer a button labelled "No".
TEST(DialogTemplate, MessageBoxButtonsAreJapanese) {
    ASSERT_TRUE(InstallQtTexts());
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // startsWith leaves room for whatever Qt's text appends after the word, such as a shortcut
    // marker.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("はい")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("いいえ")));
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("キャンセル")));
}

TEST(DialogTemplate, MessageBoxesShowLongPathsByTheirEndsAndFitOnTheScreen) {
    // A path of 1 << 20 characters, far beyond any screen width.
    const QString longPath = QStringLiteral("/home/") + QString(1 << 20, QLatin1Char('d')) +
                             QStringLiteral("/piano.sf2");
    const QString text = QStringLiteral("サウンドフォント %1 を読めません。").arg(longPath);
    QString shown;
    const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown = request.text;
        return QMessageBox::Ok;
    });
    // ShowMessageBox cuts the text before the hook sees it, so the hook receives the same text a
    // real box would show.
    ShowMessageBox(nullptr, text);
    // Put back before the expectations, so that a failing check cannot leave this hook installed.
    SetMessageBoxHook(previous);
    EXPECT_LT(shown.size(), 200);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("サウンドフォント /home/ddd")));
    EXPECT_TRUE(shown.contains(QStringLiteral("/piano.sf2 を読めません。")));
    // A text that is only long, with many short lines, is cut too; a short one stays as it is.
    EXPECT_LE(ElideForMessage(QStringLiteral("a\n").repeated(1 << 16)).size(), 2001);
    EXPECT_EQ(ElideForMessage(QStringLiteral("短い  /tmp/a.mvr\n")),
              QStringLiteral("短い  /tmp/a.mvr\n"));

    // The real box of the elided text fits on a small screen with its buttons.
    QMessageBox box(QMessageBox::Warning, QString(), shown, QMessageBox::Ok);
    EXPECT_LT(box.sizeHint().height(), 480);
    EXPECT_LT(box.sizeHint().width(), 1024);
}
