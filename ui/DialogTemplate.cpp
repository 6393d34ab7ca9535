/*
 * Builds dialogs from tables of control specs measured in dialog units, and moves values between
 * their controls and variables. PlaceControls turns each spec into a Qt widget, converting units
 * to pixels with the base units of the dialog font and naming each widget by its decimal id so
 * FindControl can find it later. CTemplateDialog::DoModal runs OnInitDialog, fills the controls
 * through UpdateData(false), widens controls whose texts do not fit, then runs either the
 * installed modal hook or exec. CDataExchange carries one load or one save pass; after the first
 * failed field, every later exchange in that pass does nothing. CUpDown is an arrow pair that
 * steps the number in the line edit placed just before it.
 */
#include "ui/DialogTemplate.h"

#include "ui/ManualWindow.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <optional>

// The fixed family and 9 point size feed DialogBaseUnits, so every template's pixel layout depends
// on this font.
QFont DialogFont() {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(9);
    return font;
}

// Four sizes are loaded from the resources, and QIcon picks the nearest one for each requested
// size.
QIcon ProgramIcon() {
    QIcon icon;
    for (const int nSize : {16, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/icons/melvora-%1.png").arg(nSize), QSize(nSize, nSize));
    }
    return icon;
}

QSize DialogBaseUnits(const QFont& font) {
    // The average width of the 52 Latin letters, rounded as the classic dialog manager does,
    // and the character height.
    const QFontMetrics fm(font);
    const int cx = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // cx/26 is twice the average letter width, and adding 1 before halving rounds to nearest. For
    // example, 364 px of letters gives 364/26 = 14, then (14+1)/2 = 7.
    const int baseX = std::max(1, (cx / 26 + 1) / 2);
    const int baseY = std::max(1, fm.height());
    return {baseX, baseY};
}

QRect DialogUnitsToPixels(const QRect& dlu, QSize base) {
    // Rounds to nearest. An x unit is a quarter of the base width and a y unit an eighth of the
    // base height. With base 7x15, x = 10 gives (70+2)/4 = 18 and y = 20 gives (300+4)/8 = 38.
    auto mulDiv = [](int v, int mul, int div) { return (v * mul + div / 2) / div; };
    return {mulDiv(dlu.x(), base.width(), 4), mulDiv(dlu.y(), base.height(), 8),
            mulDiv(dlu.width(), base.width(), 4), mulDiv(dlu.height(), base.height(), 8)};
}

namespace {

// Each radio button holds its QButtonGroup under this property, so Radio can reach the whole group
// from the first button's id.
const char* kGroupProperty = "melvoraButtonGroup";

QButtonGroup* GroupOf(const QWidget* w) {
    return w ? w->property(kGroupProperty).value<QButtonGroup*>() : nullptr;
}

} // namespace

// Order in the table matters. Consecutive radio buttons share one exclusive group until a spec
// with kStyleGroup starts a new one, and an UpDown binds to the control placed just before it. The
// returned list is in table order.
QList<QWidget*> PlaceControls(QWidget* parent, std::span<const ControlSpec> controls,
                              const QFont& font) {
    const QSize base = DialogBaseUnits(font);
    QList<QWidget*> created;
    QButtonGroup* group = nullptr;
    QWidget* previous = nullptr;
    for (const ControlSpec& c : controls) {
        const QRect r = DialogUnitsToPixels(QRect(c.x, c.y, c.w, c.h), base);
        // Clearing the group makes the next radio button create a fresh group, even if the
        // previous control was also a radio button.
        if (c.style & kStyleGroup) {
            group = nullptr;
        }
        QWidget* w = nullptr;
        switch (c.kind) {
        case CtlKind::Static:
        case CtlKind::StaticRight:
        case CtlKind::StaticCenter: {
            auto* label = new QLabel(parent);
            label->setAlignment(c.kind == CtlKind::StaticRight    ? Qt::AlignRight | Qt::AlignTop
                                : c.kind == CtlKind::StaticCenter ? Qt::AlignHCenter | Qt::AlignTop
                                                                  : Qt::AlignLeft | Qt::AlignTop);
            // Wrapping is turned on only when the rectangle is taller than two text lines.
            label->setWordWrap(r.height() > 2 * QFontMetrics(font).height());
            w = label;
            break;
        }
        case CtlKind::Icon: {
            auto* label = new QLabel(parent);
            label->setPixmap(ProgramIcon().pixmap(32, 32));
            w = label;
            break;
        }
        case CtlKind::Edit: {
            auto* edit = new QLineEdit(parent);
            if (c.style & kStyleCenterText) {
                edit->setAlignment(Qt::AlignHCenter);
            }
            w = edit;
            break;
        }
        case CtlKind::UpDown: {
            // If the previous control is not a QLineEdit, the buddy is null and Step does nothing.
            auto* buddy = qobject_cast<QLineEdit*>(previous);
            w = new CUpDown(parent, buddy, (c.style & kStyleWrap) != 0);
            break;
        }
        case CtlKind::PushButton:
        case CtlKind::DefPushButton: {
            auto* button = new QPushButton(parent);
            button->setDefault(c.kind == CtlKind::DefPushButton);
            // With autoDefault off, a focused push button does not become the default, so only
            // DefPushButton answers Enter.
            button->setAutoDefault(false);
            w = button;
            break;
        }
        case CtlKind::RadioButton: {
            auto* radio = new QRadioButton(parent);
            if (!group) {
                // The group is parented to the dialog, so it is deleted with the dialog.
                group = new QButtonGroup(parent);
                group->setExclusive(true);
            }
            group->addButton(radio);
            radio->setProperty(kGroupProperty, QVariant::fromValue(group));
            w = radio;
            break;
        }
        case CtlKind::CheckBox:
            w = new QCheckBox(parent);
            break;
        case CtlKind::GroupBox:
            w = new QGroupBox(parent);
            // A frame stands behind the controls it frames, so that they get the mouse.
            w->lower();
            break;
        case CtlKind::ComboDropList: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(false);
            // The template height is that of the opened list.
            const int itemHeight = std::max(1, QFontMetrics(font).height() + 2);
            // For example, a 120 px list with 17 px items gives 120/17 - 1 = 6 visible items.
            combo->setMaxVisibleItems(std::max(1, r.height() / itemHeight - 1));
            w = combo;
            break;
        }
        case CtlKind::HScrollBar:
            w = new QScrollBar(Qt::Horizontal, parent);
            break;
        case CtlKind::Slider:
            w = new QSlider(Qt::Horizontal, parent);
            break;
        }
        // The decimal id is what FindControl searches for and what ClippedControls prints.
        w->setObjectName(QString::number(c.id));
        w->setFont(font);
        if (c.kind == CtlKind::ComboDropList) {
            // The closed combo box takes its natural height, since the template's height describes
            // the opened list.
            w->setGeometry(r.x(), r.y(), r.width(), w->sizeHint().height());
        } else {
            w->setGeometry(r);
        }
        if (c.style & kStyleDisabled) {
            w->setEnabled(false);
        }
        // Without kStyleTabStop, radio buttons still take focus when clicked, while labels never
        // take focus.
        if (!(c.style & kStyleTabStop) &&
            (c.kind == CtlKind::RadioButton || c.kind == CtlKind::Static ||
             c.kind == CtlKind::StaticRight || c.kind == CtlKind::StaticCenter)) {
            w->setFocusPolicy(c.kind == CtlKind::RadioButton ? Qt::ClickFocus : Qt::NoFocus);
        }
        created.append(w);
        previous = w;
    }
    return created;
}

// Searches direct children only. Returns null for a null parent or an unknown id.
QWidget* FindControl(const QWidget* parent, int id) {
    return parent ? parent->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// ---- CUpDown ------------------------------------------------------------------------------

namespace {

// The text of a control as it is shown (mnemonic markers taken out), or null when the control
// shows no text to measure.
std::optional<QString> ShownText(const QWidget* control) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->textFormat() == Qt::RichText || label->text().isEmpty()) {
            return std::nullopt;
        }
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        // Tool buttons are excluded, such as the arrows inside CUpDown.
        if (qobject_cast<const QToolButton*>(control)) {
            return std::nullopt;
        }
        text = button->text();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        text = group->title();
    } else {
        return std::nullopt;
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // A doubled ampersand is parked as \x01 so that it survives mnemonic removal. For example,
    // "Save && &Quit" becomes "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The width the control needs to show its text on one line (each line of a text that has
// line breaks), beside the button's frame, indicator or the group box's title margins.
int WidthNeeded(const QWidget* control, const QString& text) {
    const QFontMetrics fm(control->font());
    int nText = 0;
    // For text with line breaks, the widest line decides the width.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        nText = std::max(nText, fm.horizontalAdvance(line));
    }
    const QStyle* style = control->style();
    if (qobject_cast<const QCheckBox*>(control)) {
        return nText + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
    }
    if (qobject_cast<const QRadioButton*>(control)) {
        return nText + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, control) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, control);
    }
    if (qobject_cast<const QPushButton*>(control)) {
        // The text is drawn inside the button's frame.
        return nText + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control) + 2;
    }
    if (qobject_cast<const QGroupBox*>(control)) {
        // Room of one average character is left on each side of the title.
        return nText + 2 * fm.averageCharWidth();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return nText + 2 * label->margin() + 2 * label->frameWidth();
    }
    return nText;
}

// Whether a label's text shows whole at its present size (wrapped where it wraps).
bool LabelFits(const QLabel* label, const QString& text) {
    const int nHeight = label->contentsRect().height();
    if (label->wordWrap()) {
        // A wrapped label fits when the height it needs at its current width is no more than the
        // larger of its contents height and its full height.
        return label->heightForWidth(label->width()) <= std::max(nHeight, label->height());
    }
    const QFontMetrics fm(label->font());
    const auto nLines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    // An unwrapped label must hold its widest line and the height of all its lines.
    return WidthNeeded(label, text) <= label->width() &&
           (nLines - 1) * fm.lineSpacing() + fm.height() <= std::max(nHeight, fm.height());
}

bool Fits(const QWidget* control, const QString& text) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return LabelFits(label, text);
    }
    return WidthNeeded(control, text) <= control->width();
}

// Child windows and controls without measurable text are skipped.
QList<QWidget*> TextControls(const QWidget* parent) {
    QList<QWidget*> controls;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && ShownText(child)) {
            controls.append(child);
        }
    }
    return controls;
}

} // namespace

QStringList ClippedControls(const QWidget* parent) {
    QStringList clipped;
    for (const QWidget* control : TextControls(parent)) {
        const QString text = *ShownText(control);
        // isHidden is true only for explicitly hidden widgets, so this also works before the
        // dialog is shown.
        if (!control->isHidden() && !Fits(control, text)) {
            clipped.append(control->objectName() + QStringLiteral(": ") + text);
        }
    }
    return clipped;
}

namespace {

// How much wider the tightest control must be for its text to fit (1 when every text fits).
// A label two or more lines high first wraps its text between words.
double WidthFactorNeeded(QWidget* parent) {
    double dFactor = 1.0;
    for (QWidget* control : TextControls(parent)) {
        const QString text = *ShownText(control);
        if (Fits(control, text)) {
            continue;
        }
        auto* label = qobject_cast<QLabel*>(control);
        // This turns on wrapping for a one-line text in a label at least two lines tall, and
        // leaves it on. Calling this function can therefore change labels even when no widening
        // follows.
        if (label && !label->wordWrap() && !text.contains(QLatin1Char('\n')) &&
            label->height() >= 2 * QFontMetrics(label->font()).lineSpacing()) {
            label->setWordWrap(true);
            if (LabelFits(label, text)) {
                continue;
            }
        }
        // For a wrapped label, the needed width is estimated by area. For example, width 100
        // needing 60 px at height 40 gives 100*60/40 = 150, a factor of 1.5.
        const double dNeeded = label && label->wordWrap()
                                   ? static_cast<double>(label->width()) *
                                         label->heightForWidth(label->width()) /
                                         std::max(1, label->height())
                                   : WidthNeeded(control, text);
        // Taking the maximum gives the factor of the tightest control; every control is then
        // widened by that same factor.
        dFactor = std::max(dFactor, dNeeded / std::max(1, control->width()));
    }
    return dFactor;
}

} // namespace

void FitControlsToTexts(QWidget* parent) {
    // Japanese texts are left at the layout's own geometry.
    if (TextLanguage() == Language::Japanese) {
        return;
    }
    // Wrapped text does not shrink in proportion to its width: a few rounds settle it.
    for (int nRound = 0; nRound < 4; ++nRound) {
        const double dFactor = WidthFactorNeeded(parent);
        if (dFactor <= 1.0) {
            return;
        }
        const auto scale = [dFactor](int x) { return static_cast<int>(std::ceil(x * dFactor)); };
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                continue;
            }
            const QRect r = child->geometry();
            // Both edges are scaled rather than the width alone, so gaps and alignments scale too.
            // With factor 1.2, left 10 and width 50 become left 12 and right ceil(72) = 72, so the
            // width is 60.
            const int nLeft = scale(r.left());
            child->setGeometry(nLeft, r.top(), scale(r.left() + r.width()) - nLeft, r.height());
        }
        const int nWidth = scale(parent->width());
        // A fixed-size dialog would clamp resize, so its fixed width is replaced instead.
        if (parent->minimumWidth() == parent->maximumWidth()) {
            parent->setFixedWidth(nWidth);
        } else {
            parent->resize(nWidth, parent->height());
        }
    }
}

// The arrow buttons repeat while held and take no focus, so typing stays in the buddy edit. The
// event filter adds the Up and Down keys of the edit.
CUpDown::CUpDown(QWidget* parent, QLineEdit* buddy, bool wrap)
    : QWidget(parent), m_pBuddy(buddy), m_bWrap(wrap) {
    m_pUp = new QToolButton(this);
    m_pUp->setArrowType(Qt::UpArrow);
    m_pUp->setAutoRepeat(true);
    m_pUp->setFocusPolicy(Qt::NoFocus);
    m_pDown = new QToolButton(this);
    m_pDown->setArrowType(Qt::DownArrow);
    m_pDown->setAutoRepeat(true);
    m_pDown->setFocusPolicy(Qt::NoFocus);
    connect(m_pUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
    if (m_pBuddy) {
        m_pBuddy->installEventFilter(this);
    }
}

// The bounds may be given in either order; Step sorts them.
void CUpDown::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
}

// Steps by one within the sorted range, wrapping only when m_bWrap is set. With range 1..12 and
// wrapping, 12 goes up to 1; without wrapping it stays at 12. Text that is not a number goes to lo
// on up and to hi on down. An out-of-range value first moves back to the nearer bound, or wraps
// past it when stepping further outward.
void CUpDown::Step(int delta) {
    if (!m_pBuddy) {
        return;
    }
    const int lo = std::min(m_nLower, m_nUpper);
    const int hi = std::max(m_nLower, m_nUpper);
    bool ok = false;
    // Parsing as a 64-bit value keeps large texts and current + delta from overflowing int.
    const qlonglong current = m_pBuddy->text().trimmed().toLongLong(&ok);
    long long next;
    if (!ok) {
        next = delta > 0 ? lo : hi;
    } else if (current < lo) {
        next = delta > 0 ? lo : (m_bWrap ? hi : lo);
    } else if (current > hi) {
        next = delta < 0 ? hi : (m_bWrap ? lo : hi);
    } else {
        next = current + delta;
        if (next > hi) {
            next = m_bWrap ? lo : hi;
        } else if (next < lo) {
            next = m_bWrap ? hi : lo;
        }
    }
    m_pBuddy->setText(QString::number(next));
}

bool CUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pBuddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            // Consuming the key keeps the line edit from handling Up and Down itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CUpDown::resizeEvent(QResizeEvent*) {
    // With an odd height, the lower button gets the extra pixel.
    const int h = height() / 2;
    m_pUp->setGeometry(0, 0, width(), h);
    m_pDown->setGeometry(0, h, width(), height() - h);
}

// ---- CTemplateDialog -------------------------------------------------------------------------

namespace {
CTemplateDialog::ModalHook& ModalHookRef() {
    // One hook is shared by every CTemplateDialog. When it is set, it runs in place of exec.
    static CTemplateDialog::ModalHook hook;
    return hook;
}
} // namespace

// The previous hook is returned so a caller can restore it.
CTemplateDialog::ModalHook CTemplateDialog::SetModalHook(ModalHook hook) {
    ModalHook previous = std::move(ModalHookRef());
    ModalHookRef() = std::move(hook);
    return previous;
}

CTemplateDialog::CTemplateDialog(QWidget* parent, const QString& caption, int widthDlu,
                                 int heightDlu, std::span<const ControlSpec> controls)
    : QDialog(parent) {
    const QFont font = DialogFont();
    setFont(font);
    m_sizeBase = DialogBaseUnits(font);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The dialog size is fixed from its template units; FitControlsToTexts later widens it with
    // setFixedWidth.
    setFixedSize(DialogUnitsToPixels(QRect(0, 0, widthDlu, heightDlu), m_sizeBase).size());
    PlaceControls(this, controls, font);
    if (auto* ok = qobject_cast<QPushButton*>(Control(IDOK))) {
        connect(ok, &QPushButton::clicked, this, &CTemplateDialog::accept);
    }
    if (auto* cancel = qobject_cast<QPushButton*>(Control(IDCANCEL))) {
        connect(cancel, &QPushButton::clicked, this, &CTemplateDialog::reject);
    }
}

// The order matters. Controls are filled before they are measured, so FitControlsToTexts sees the
// final texts, and both happen before the hook or exec.
int CTemplateDialog::DoModal() {
    OnInitDialog();
    UpdateData(false);
    // Texts of another language than the one the layout was made for get the room they need.
    FitControlsToTexts(this);
    if (ModalHookRef()) {
        return ModalHookRef()(*this);
    }
    return exec();
}

void CTemplateDialog::keyPressEvent(QKeyEvent* event) {
    // The help key opens the manual at m_strHelpSection instead of reaching QDialog.
    if (event->matches(QKeySequence::HelpContents)) {
        ShowManual(this, m_strHelpSection);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Buttons, group boxes, labels and line edits are set; any other kind, or a missing control, is
// ignored.
void CTemplateDialog::SetControlText(int id, const QString& text) {
    QWidget* control = Control(id);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    }
}

bool CTemplateDialog::UpdateData(bool bSaveAndValidate) {
    // Each call makes a new exchange. The result is false if any field failed validation.
    CDataExchange dx(*this, bSaveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

// On a failed validation the dialog stays open, with focus already on the faulty control.
bool CTemplateDialog::TryAccept() {
    if (!UpdateData(true)) {
        return false;
    }
    done(QDialog::Accepted);
    return true;
}

// Routing accept through TryAccept makes OK, and anything else calling accept, validate before
// closing.
void CTemplateDialog::accept() {
    TryAccept();
}

// ---- CDataExchange ---------------------------------------------------------------------------

void CDataExchange::Fail(QWidget* control, const QString& message) {
    // Marking the failure makes every later exchange of the same pass return at once. Only the
    // first error is shown.
    m_bFailed = true;
    ShowMessageBox(&m_dialog, message, QMessageBox::Warning, QMessageBox::Ok);
    if (control) {
        control->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->selectAll();
        }
    }
}

namespace {
CDataExchange::MissingControlHandler& MissingControlHandlerRef() {
    static CDataExchange::MissingControlHandler handler = [](const CTemplateDialog& dialog,
                                                             int id) {
        // Q_ASSERT_X only acts in debug builds; a release build just logs, and the exchange skips
        // the field.
        qCritical("data exchange: dialog \"%s\" has no control %d of the kind exchanged",
                  qUtf8Printable(dialog.windowTitle()), id);
        Q_ASSERT_X(false, "CDataExchange", "no control of this id and kind");
    };
    return handler;
}
} // namespace

CDataExchange::MissingControlHandler
CDataExchange::SetMissingControlHandler(MissingControlHandler handler) {
    MissingControlHandler previous = std::move(MissingControlHandlerRef());
    MissingControlHandlerRef() = std::move(handler);
    return previous;
}

// Returns null when no control of this id and type exists, after calling the handler if one is
// set.
template <class T> T* CDataExchange::Require(int id) {
    T* control = m_dialog.ControlAs<T>(id);
    if (!control && MissingControlHandlerRef()) {
        MissingControlHandlerRef()(m_dialog, id);
    }
    return control;
}

// Loading writes the number. Saving first requires a 32-bit integer, then the bounds. For example,
// "3000000000" gets IntegerRequired, and "20" with bounds 1..12 gets the range message.
void CDataExchange::Int(int id, int32_t& value, int32_t lower, int32_t upper) {
    if (m_bFailed) {
        return;
    }
    auto* edit = Require<QLineEdit>(id);
    if (!edit) {
        return;
    }
    if (!m_bSaveAndValidate) {
        edit->setText(QString::number(value));
        return;
    }
    bool ok = false;
    const qlonglong v = edit->text().trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        Fail(edit, Text(TextId::IntegerRequired));
        return;
    }
    if (v < lower || v > upper) {
        Fail(edit, Text(TextId::IntegerRangeFormat).arg(lower).arg(upper));
        return;
    }
    value = static_cast<int32_t>(v);
}

// The index is a button's position in the group, which is the table order of the radio buttons. An
// index of -1 when saving means no button is checked.
void CDataExchange::Radio(int firstId, int32_t& index) {
    if (m_bFailed) {
        return;
    }
    QButtonGroup* group = GroupOf(Require<QRadioButton>(firstId));
    if (!group) {
        return;
    }
    const QList<QAbstractButton*> buttons = group->buttons();
    if (!m_bSaveAndValidate) {
        // Exclusivity is dropped while setting the buttons, so an index matching no button can
        // uncheck them all.
        group->setExclusive(false);
        for (int i = 0; i < buttons.size(); ++i) {
            buttons[i]->setChecked(i == index);
        }
        group->setExclusive(true);
        return;
    }
    index = -1;
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked()) {
            index = i;
            break;
        }
    }
}

void CDataExchange::Check(int id, int32_t& value) {
    if (m_bFailed) {
        return;
    }
    auto* box = Require<QCheckBox>(id);
    if (!box) {
        return;
    }
    if (!m_bSaveAndValidate) {
        // Any nonzero value checks the box; saving stores 0 or 1.
        box->setChecked(value != 0);
    } else {
        value = box->isChecked() ? 1 : 0;
    }
}

void CDataExchange::ListIndex(int id, int32_t& index) {
    if (m_bFailed) {
        return;
    }
    auto* combo = Require<QComboBox>(id);
    if (!combo) {
        return;
    }
    if (!m_bSaveAndValidate) {
        // An out-of-range index clears the selection, and saving then gives -1.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    } else {
        index = combo->currentIndex();
    }
}
