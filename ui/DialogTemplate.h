// Dialogs and bars laid out from a table of controls in dialog units, like a dialog template:
// each control has an id, a kind, a rectangle in dialog units and a few style bits. Dialog
// units are converted with the base units of the 9-point dialog font. Each control's
// objectName is its id, so code and tests find it with Control(id).
//
// CTemplateDialog adds data exchange between the controls and int32 members (integers with a
// range check, list indexes, radio-group indexes and check boxes). A failed check on OK shows
// the usual message, focuses the field and keeps the dialog open.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <span>

class QToolButton;

enum class CtlKind {
    Static,        // left-aligned label
    StaticRight,   // right-aligned label
    StaticCenter,  // centred label
    Icon,          // the program icon
    Edit,          // single-line edit field
    UpDown,        // up-down arrows stepping the integer of the control before it
    PushButton,    // push button
    DefPushButton, // default push button (OK)
    RadioButton,   // automatic radio button
    CheckBox,      // automatic check box
    GroupBox,      // frame with a title
    ComboDropList, // drop-down list without typing
    HScrollBar,    // horizontal scroll bar
    Slider,        // horizontal track bar with a thumb
};

// Style bits of a control.
enum CtlStyle : unsigned {
    kStyleNone = 0,
    kStyleGroup = 1u << 0,      // starts a group (radio groups end at the next group start)
    kStyleTabStop = 1u << 1,    // reached with the Tab key
    kStyleCenterText = 1u << 2, // centred text in an edit
    kStyleWrap = 1u << 3,       // up-down wraps from one end of its range to the other
    kStyleDisabled = 1u << 4,   // created disabled
};

struct ControlSpec {
    int id;
    CtlKind kind;
    int x, y, w, h; // dialog units
    unsigned style = kStyleNone;
};

// Standard ids of the OK and Cancel buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// The 9-point dialog font (IPAGothic), also the font of the whole interface.
QFont DialogFont();

// The program's icon for windows and dialogs, in the sizes they show (16 to 64 pixels). Each size
// is read when it is first drawn; the large artwork is left to the desktop entry.
QIcon ProgramIcon();

// Base units of a font: average character width and character height in pixels.
QSize DialogBaseUnits(const QFont& font);

// A rectangle in dialog units converted to pixels with the given base units.
QRect DialogUnitsToPixels(const QRect& dlu, QSize baseUnits);

// Creates the controls of the table as children of parent, in table order (which is also the tab
// order), placed and sized in pixels. Returns the created widgets in table order.
QList<QWidget*> PlaceControls(QWidget* parent, std::span<const ControlSpec> controls,
                              const QFont& font);

// The control with the given id among the children of parent, or null.
QWidget* FindControl(const QWidget* parent, int id);

// The controls among the children of parent (labels, buttons, check boxes, radio buttons and
// group-box titles) whose text does not show whole in its rectangle, measured in the control's
// font, each as "id: text". Empty when every text fits.
QStringList ClippedControls(const QWidget* parent);

// Makes every text of parent's controls fit: a label with room for more lines wraps its text,
// and when a text is still too wide the whole layout is stretched sideways (every control's
// left edge and width, and parent's width) by the factor the tightest control needs. The
// Japanese layout is made for its texts and is never changed: this applies to other languages.
void FitControlsToTexts(QWidget* parent);

// Up-down arrows attached to an edit field: step its integer by one within a range, wrapping at
// the ends when asked. The edit may hold any text; out-of-range values stay visible so that the
// dialog's check can report them.
class CUpDown : public QWidget {
    Q_OBJECT
public:
    CUpDown(QWidget* parent, QLineEdit* buddy, bool wrap);
    void SetRange(int lower, int upper);
    int Lower() const { return m_nLower; }
    int Upper() const { return m_nUpper; }
    QLineEdit* Buddy() const { return m_pBuddy; }
    // Steps the buddy's integer by delta (+1 or -1).
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_pBuddy;
    QToolButton* m_pUp;
    QToolButton* m_pDown;
    int m_nLower = 0;
    int m_nUpper = 100;
    bool m_bWrap;
};

class CDataExchange;

class CTemplateDialog : public QDialog {
    Q_OBJECT
public:
    // Hook that answers a modal dialog instead of a person (for tests): it receives the
    // initialised dialog, may change its controls and must return the dialog's result, for
    // example by calling TryAccept() or reject().
    using ModalHook = std::function<int(CTemplateDialog&)>;
    static ModalHook SetModalHook(ModalHook hook);

    CTemplateDialog(QWidget* parent, const QString& caption, int widthDlu, int heightDlu,
                    std::span<const ControlSpec> controls);

    QWidget* Control(int id) const { return FindControl(this, id); }
    template <class T> T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }
    QSize BaseUnits() const { return m_sizeBase; }
    // The text of a control: a button's or label's text, a group box's title, an edit's content.
    void SetControlText(int id, const QString& text);

    // Runs the dialog modally: OnInitDialog, data into the controls, then the loop. Returns
    // QDialog::Accepted or QDialog::Rejected.
    int DoModal();

    // Moves the data between members and controls; false when a check failed (already reported).
    bool UpdateData(bool bSaveAndValidate);

    // OK: validates and closes when the data is good; returns true when the dialog accepted.
    bool TryAccept();

    // The section of the manual that the Help key (F1) opens (an anchor of the manual; empty:
    // its beginning).
    void SetHelpSection(const QString& section) { m_strHelpSection = section; }
    const QString& HelpSection() const { return m_strHelpSection; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    virtual void OnInitDialog() {}
    virtual void DoDataExchange(CDataExchange& dx) { (void)dx; }
    void accept() override;

private:
    QSize m_sizeBase;
    QString m_strHelpSection;
};

class CDataExchange {
public:
    // Called when an exchange names a control id that the dialog does not have, or a control of
    // another kind than the exchange needs: a mistake in the dialog's code, never the user's.
    // The default asserts in debug builds and logs a critical message otherwise; the GUI tests
    // install one that fails the running test, in every build type. The exchange then leaves
    // the member as it is.
    using MissingControlHandler = std::function<void(const CTemplateDialog& dialog, int id)>;
    static MissingControlHandler SetMissingControlHandler(MissingControlHandler handler);

    CDataExchange(CTemplateDialog& dialog, bool bSaveAndValidate)
        : m_dialog(dialog), m_bSaveAndValidate(bSaveAndValidate) {}

    bool SaveAndValidate() const { return m_bSaveAndValidate; }
    bool Failed() const { return m_bFailed; }

    // Integer of an edit field, checked to lie in lower..upper when saving.
    void Int(int id, int32_t& value, int32_t lower, int32_t upper);
    // Index of the checked button of the radio group starting at firstId (-1 when none).
    void Radio(int firstId, int32_t& index);
    // Check box: 1 checked, 0 not.
    void Check(int id, int32_t& value);
    // Selected entry of a list (-1 when none).
    void ListIndex(int id, int32_t& index);

private:
    void Fail(QWidget* control, const QString& message);
    // The control of the id as a T; null (after reporting it) when there is none of that kind.
    template <class T> T* Require(int id);

    CTemplateDialog& m_dialog;
    bool m_bSaveAndValidate;
    bool m_bFailed = false;
};
