/*
 * Implements the main window: it builds the menus, five command tool bars, the measure bar, the
 * practice controls and the status bar, hosts the view, and answers the document's requests for
 * questions, file paths and measure-bar updates. CreateAction makes each command's QAction,
 * records it in m_actions under its numeric ID and routes its triggering to OnCommand. OnCommand
 * offers a command first to the view, then to OnPracticeCommand, then to its own switch, and
 * afterwards refreshes enabled and checked states through UpdateCommandUI. Practice changes go to
 * the document's sequencer, are saved, and are shown again by ShowPracticeState. Create builds
 * everything in the order the later methods rely on.
 */
#include "app/MainFrame.h"

#include "app/AboutBox.h"
#include "app/MeasureBar.h"
#include "document/MelvoraDoc.h"
#include "playback/Transport.h"
#include "settings/LanguageSettings.h"
#include "settings/OutputDialog.h"
#include "settings/OutputWatch.h"
#include "settings/PracticeSettings.h"
#include "song/NoteRules.h"
#include "ui/CommandIds.h"
#include "ui/DialogTemplate.h"
#include "ui/FileDialogs.h"
#include "ui/ManualWindow.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "view/EntryTools.h"
#include "view/GoToMeasureDialog.h"
#include "view/MelvoraView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>
#include <QWindow>
#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A practice mode's name and the one character of its tool button.
std::pair<QString, QString> PracticeModeTexts(PracticeMode mode) {
    // Plain, and any value not named in the switch, falls through to the Plain texts after it.
    switch (mode) {
    case PracticeMode::Wait:
        return {Text(TextId::PracticeModeWait), Text(TextId::PracticeModeWaitButton)};
    case PracticeMode::PlayAlong:
        return {Text(TextId::PracticeModePlayAlong), Text(TextId::PracticeModePlayAlongButton)};
    case PracticeMode::Plain:
        break;
    }
    return {Text(TextId::PracticeModePlain), Text(TextId::PracticeModePlainButton)};
}

// Only the mode's name, as used in the menu, the tool tips and the status line.
QString PracticeModeText(PracticeMode mode) {
    return PracticeModeTexts(mode).first;
}

// Buttons of the five tool bars (0 = separator) and the bitmap strip of each.
struct ToolBarLayout {
    // Resource path of a horizontal strip cut into kCellWidth by kCellHeight icons, one cell per
    // non-separator button, in order.
    const char* bitmap;
    // Command IDs in display order; 0 adds a separator and uses no cell of the strip.
    std::vector<int> buttons;
    TextId caption; // AppName: no caption
};

// CreateToolBars indexes this array 0 to 4 and treats index 4 apart: it starts a new row and gets
// no gripper.
const ToolBarLayout kToolBars[] = {
    {":/bitmaps/128.png",
     {cmd::ID_FILE_NEW, cmd::ID_FILE_OPEN, cmd::ID_FILE_SAVE, cmd::ID_APP_ABOUT,
      cmd::ID_CONTEXT_HELP},
     TextId::AppName},
    {":/bitmaps/142.png",
     {cmd::ID_PLAY, cmd::ID_PLAY_RANGE, cmd::ID_PLAY_LIST, cmd::ID_STOP, cmd::ID_MAGNIFIER, 0,
      cmd::ID_SCORE_EDIT},
     TextId::BandPlay},
    {":/bitmaps/143.png",
     {cmd::ID_CLEF, cmd::ID_KEY_SIGNATURE, cmd::ID_TIME_SIGNATURE, cmd::ID_TEMPO,
      cmd::ID_INSTRUMENT},
     TextId::BandSettings},
    {":/bitmaps/144.png",
     {cmd::ID_MEASURE_DELETE, cmd::ID_MEASURE_INSERT, cmd::ID_MEASURE_COPY, cmd::ID_MEASURE_MOVE, 0,
      cmd::ID_NEXT_PREVIEW},
     TextId::BandMeasures},
    {":/bitmaps/145.png",
     {cmd::ID_ACC_SHARP, cmd::ID_ACC_FLAT, cmd::ID_ACC_NATURAL, cmd::ID_ACC_NONE, 0,
      cmd::ID_LEN_CLEAR, cmd::ID_LEN_HALF, cmd::ID_LEN_QUARTER, cmd::ID_LEN_EIGHTH,
      cmd::ID_LEN_SIXTEENTH, cmd::ID_LEN_THIRTY_SECOND, 0, cmd::ID_TRIPLET},
     TextId::BandEntry},
};

// Pixel size of one icon cell in each strip, also used as the icon size of every band.
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 15;

} // namespace

// Only keeps the document and sets the font; all widgets are built later by Create.
CMainFrame::CMainFrame(CMelvoraDoc* pDoc) : m_pDoc(pDoc) {
    setFont(DialogFont());
}

// Clears the document's host only while it still points at this frame, so a host set by anyone
// else is left in place.
CMainFrame::~CMainFrame() {
    if (m_pDoc && m_pDoc->GetHost() == this) {
        m_pDoc->SetHost(nullptr);
    }
}

// Example: on a 1920x1080 screen cx = 840 and cy = 740, so the rectangle is (540, 0, 840, 740); on
// 800x600 cx = 800 and cy = 570, giving (0, 0, 800, 570). The 30 pixels are taken off the screen
// height before the limit applies.
QRect CMainFrame::PreCreateGeometry(const QSize& screen) {
    const int cx = std::min(screen.width(), 840);
    const int cy = std::min(screen.height() - 30, 740);
    return {(screen.width() - cx) / 2, 0, cx, cy};
}

// An empty text falls back to the command's tip. The action is stored in m_actions under nId,
// which is where Action(nId) and UpdateCommandUI find it, and triggering always goes through
// OnCommand.
QAction* CMainFrame::CreateAction(int nId, const QString& text) {
    auto* action = new QAction(text.isEmpty() ? CommandTip(nId) : text, this);
    action->setData(nId);
    // The ID as text, so an action can also be found by name.
    action->setObjectName(QString::number(nId));
    const QString prompt = CommandPrompt(nId);
    action->setStatusTip(prompt);
    action->setWhatsThis(prompt);
    const QString tip = CommandTip(nId);
    // A command with no tip keeps Qt's default tool tip, the action's own text.
    if (!tip.isEmpty()) {
        action->setToolTip(tip);
    }
    // nId is captured by value, so each action sends its own command.
    connect(action, &QAction::triggered, this, [this, nId] { OnCommand(nId); });
    m_actions.insert(nId, action);
    return action;
}

// Must run before CreateToolBars: the tool bar buttons reuse these actions, and the metronome
// button takes its tool tip from the menu's metronome action.
void CMainFrame::CreateMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(Text(TextId::MenuFile));
    file->addAction(CreateAction(cmd::ID_FILE_NEW, Text(TextId::MenuFileNew)));
    file->addAction(CreateAction(cmd::ID_FILE_OPEN, Text(TextId::MenuFileOpen)));
    file->addAction(CreateAction(cmd::ID_FILE_SAVE, Text(TextId::MenuFileSave)));
    file->addAction(CreateAction(cmd::ID_FILE_SAVE_AS, Text(TextId::MenuFileSaveAs)));
    file->addSeparator();
    file->addAction(CreateAction(cmd::ID_APP_EXIT, Text(TextId::MenuFileExit)));

    QMenu* edit = bar->addMenu(Text(TextId::MenuEdit));
    edit->addAction(CreateAction(cmd::ID_EDIT_UNDO, Text(TextId::MenuEditUndo)));
    edit->addAction(CreateAction(cmd::ID_EDIT_REDO, Text(TextId::MenuEditRedo)));

    QMenu* view = bar->addMenu(Text(TextId::MenuView));
    QAction* toolBars = CreateAction(cmd::ID_VIEW_TOOLBAR, Text(TextId::MenuViewToolBar));
    toolBars->setCheckable(true);
    toolBars->setChecked(true);
    view->addAction(toolBars);
    QAction* statusBar = CreateAction(cmd::ID_VIEW_STATUS_BAR, Text(TextId::MenuViewStatusBar));
    statusBar->setCheckable(true);
    statusBar->setChecked(true);
    view->addAction(statusBar);
    // The language for the next start: the remembered one is checked (this run's language
    // may differ when --lang chose it).
    QMenu* language = view->addMenu(Text(TextId::MenuViewLanguage));
    // The group makes the two language entries exclusive; each is still an ordinary command that
    // reaches OnChooseLanguage through OnCommand.
    auto* languages = new QActionGroup(language);
    const Language remembered = LoadLanguageSetting();
    // Only the entry whose language equals the saved setting starts checked.
    for (const auto& [nId, textId, lang] :
         {std::tuple{cmd::ID_LANGUAGE_JAPANESE, TextId::MenuLanguageJapanese, Language::Japanese},
          std::tuple{cmd::ID_LANGUAGE_ENGLISH, TextId::MenuLanguageEnglish, Language::English}}) {
        QAction* action = CreateAction(nId, Text(textId));
        action->setCheckable(true);
        action->setChecked(lang == remembered);
        languages->addAction(action);
        language->addAction(action);
    }

    // Starts checked; when the command runs, OnCommand reads the checked state and passes it to
    // the view.
    QAction* fingers = CreateAction(cmd::ID_VIEW_FINGERS, Text(TextId::MenuViewFingers));
    fingers->setCheckable(true);
    fingers->setChecked(true);
    view->addAction(fingers);
    view->addSeparator();
    view->addAction(CreateAction(cmd::ID_GO_TO_MEASURE, Text(TextId::MenuGoToMeasure)));

    // The sample command stands on the menu bar itself.
    bar->addAction(CreateAction(cmd::ID_SAMPLE, Text(TextId::MenuSample)));

    QMenu* fingering = bar->addMenu(Text(TextId::MenuFingering));
    fingering->addAction(
        CreateAction(cmd::ID_SUGGEST_FINGERING, Text(TextId::MenuSuggestFingering)));
    fingering->addAction(CreateAction(cmd::ID_REFINGER_ALL, Text(TextId::MenuRefingerAll)));

    QMenu* practice = bar->addMenu(Text(TextId::MenuPractice));
    // Each practice command with its key; the empty sequence leaves Count In without one.
    const struct {
        int id;
        TextId text;
        QKeySequence key;
    } practiceCommands[] = {
        {cmd::ID_PLAY_STOP, TextId::MenuPlayStop, QKeySequence(Qt::Key_Space)},
        {cmd::ID_MEASURE_PREV, TextId::MenuMeasurePrev, QKeySequence(Qt::Key_Left)},
        {cmd::ID_MEASURE_NEXT, TextId::MenuMeasureNext, QKeySequence(Qt::Key_Right)},
        {cmd::ID_MEASURE_FIRST, TextId::MenuMeasureFirst, QKeySequence(Qt::Key_Home)},
        {cmd::ID_MEASURE_LAST, TextId::MenuMeasureLast, QKeySequence(Qt::Key_End)},
        {cmd::ID_SPEED_UP, TextId::MenuSpeedUp, QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {cmd::ID_SPEED_DOWN, TextId::MenuSpeedDown, QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {cmd::ID_RIGHT_HAND, TextId::MenuRightHand, QKeySequence(Qt::CTRL | Qt::Key_1)},
        {cmd::ID_LEFT_HAND, TextId::MenuLeftHand, QKeySequence(Qt::CTRL | Qt::Key_2)},
        {cmd::ID_METRONOME, TextId::MenuMetronome, QKeySequence(Qt::CTRL | Qt::Key_M)},
        {cmd::ID_COUNT_IN, TextId::MenuCountIn, QKeySequence()},
        {cmd::ID_PRACTICE_MODE, TextId::MenuPracticeMode, QKeySequence(Qt::CTRL | Qt::Key_P)},
    };
    // Each command gets its action through CreateAction, so all of them are enabled and disabled
    // by UpdateCommandUI.
    for (const auto& c : practiceCommands) {
        QAction* action = CreateAction(c.id, Text(c.text));
        action->setShortcut(c.key);
        practice->addAction(action);
        // Only these two toggle; ShowPracticeState sets their check marks from the sequencer after
        // every change.
        if (c.id == cmd::ID_METRONOME || c.id == cmd::ID_COUNT_IN) {
            action->setCheckable(true);
        }
        // A separator after each of these splits the menu into playback and measure steps, speed,
        // hands, the two toggles, and the mode command.
        if (c.id == cmd::ID_MEASURE_LAST || c.id == cmd::ID_SPEED_DOWN ||
            c.id == cmd::ID_LEFT_HAND || c.id == cmd::ID_COUNT_IN) {
            practice->addSeparator();
        }
    }
    // The modes themselves, one of them checked.
    auto* modes = new QActionGroup(practice);
    // These entries bypass CreateAction: they call SetPracticeMode directly, are not in m_actions,
    // and UpdateCommandUI never enables or disables them.
    for (PracticeMode mode : {PracticeMode::Plain, PracticeMode::Wait, PracticeMode::PlayAlong}) {
        QAction* choice = practice->addAction(PracticeModeText(mode));
        // The name carries the mode's integer value; ShowPracticeState searches the menu bar for
        // this name to check the current mode.
        choice->setObjectName(QStringLiteral("practiceMode%1").arg(static_cast<int>(mode)));
        choice->setCheckable(true);
        choice->setData(static_cast<int>(mode));
        modes->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, mode] { SetPracticeMode(mode); });
    }

    QMenu* tools = bar->addMenu(Text(TextId::MenuTools));
    tools->addAction(CreateAction(cmd::ID_SOUND_OUTPUT, Text(TextId::MenuToolsSoundOutput)));

    QMenu* help = bar->addMenu(Text(TextId::MenuHelp));
    help->addAction(CreateAction(cmd::ID_HELP_MANUAL, Text(TextId::MenuHelpManual)));
    help->addAction(CreateAction(cmd::ID_HELP_FINDER, Text(TextId::MenuHelpFinder)));
    help->addSeparator();
    help->addAction(CreateAction(cmd::ID_APP_ABOUT, Text(TextId::MenuHelpAbout)));

    // Accelerators.
    Action(cmd::ID_FILE_NEW)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    Action(cmd::ID_FILE_OPEN)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Action(cmd::ID_FILE_SAVE)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Action(cmd::ID_EDIT_UNDO)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Action(cmd::ID_EDIT_REDO)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    Action(cmd::ID_GO_TO_MEASURE)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // Page Up / Page Down step the measure shown too.
    Action(cmd::ID_MEASURE_PREV)
        ->setShortcuts({QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)});
    // setShortcuts replaces the single key set in the practice loop above, so Left and Right must
    // be listed again beside Page Up and Page Down.
    Action(cmd::ID_MEASURE_NEXT)
        ->setShortcuts({QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)});
    // Commands with only a key: they go on no menu but are added to the window itself so their
    // keys work anywhere in it.
    const struct {
        int id;
        QKeySequence key;
    } accelerators[] = {
        {cmd::ID_HELP, QKeySequence(Qt::Key_F1)},
        {cmd::ID_CONTEXT_HELP, QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {cmd::ID_NEXT_PANE, QKeySequence(Qt::Key_F6)},
        {cmd::ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
    };
    for (const auto& a : accelerators) {
        // With no text, CreateAction takes the command's tip as the action text.
        QAction* action = CreateAction(a.id);
        action->setShortcut(a.key);
        addAction(action);
    }
    // Help Index gets an action with neither menu entry nor key; it still sits in m_actions, where
    // UpdateCommandUI enables or disables it.
    CreateAction(cmd::ID_HELP_INDEX);
}

namespace {

// Play, and any value not named in the switch, falls through to the Play text.
QString HandModeText(HandMode mode) {
    switch (mode) {
    case HandMode::Mute:
        return Text(TextId::HandMute);
    case HandMode::Practise:
        return Text(TextId::HandPractise);
    case HandMode::Play:
        break;
    }
    return Text(TextId::HandPlay);
}

} // namespace

// Builds the five command bands from kToolBars, then the measure band and the practice bar, all in
// the top area; it returns true on every path.
bool CMainFrame::CreateToolBars() {
    for (int i = 0; i < 5; ++i) {
        const ToolBarLayout& barLayout = kToolBars[i];
        // Band 5 (the entry tools) starts a second row; the measure band and the practice bar
        // added after the loop share that row.
        if (i == 4) {
            addToolBarBreak(Qt::TopToolBarArea);
        }
        auto* toolBar = new QToolBar(this);
        toolBar->setObjectName(QStringLiteral("toolbar%1").arg(i + 1));
        toolBar->setProperty("barId", cmd::AFX_IDW_TOOLBAR);
        toolBar->setIconSize(QSize(kCellWidth, kCellHeight));
        toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolBar->setFloatable(false);
        // Every band has a gripper except the one of the entry tools.
        toolBar->setMovable(i != 4);
        // AppName marks a band without a caption, so only bands 2 to 5 get a window title and a
        // caption label in front of their buttons.
        if (barLayout.caption != TextId::AppName) {
            toolBar->setWindowTitle(Text(barLayout.caption));
            auto* caption = new QLabel(Text(barLayout.caption), toolBar);
            caption->setObjectName(QStringLiteral("caption"));
            caption->setContentsMargins(2, 0, 4, 0);
            toolBar->addWidget(caption);
        }
        // A missing resource gives a null pixmap; the buttons then keep whatever icon their action
        // already has, or none.
        const QPixmap strip(QString::fromLatin1(barLayout.bitmap));
        // cell counts only real buttons, so separators do not shift the icons: in band 2,
        // ID_SCORE_EDIT comes after a separator and takes cell 5, at x = 80.
        int cell = 0;
        for (int id : barLayout.buttons) {
            if (id == 0) {
                toolBar->addSeparator();
                continue;
            }
            // A command already on a menu reuses that action, so the button and the menu entry
            // share enabled and checked state; any other command gets a text-less action here.
            QAction* action = Action(id) ? Action(id) : CreateAction(id);
            QIcon icon;
            if (!strip.isNull()) {
                icon = QIcon(strip.copy(cell * kCellWidth, 0, kCellWidth, kCellHeight));
            }
            ++cell;
            // An icon already on the action is kept, so an action takes only the first strip cell
            // assigned to it.
            if (!icon.isNull() && action->icon().isNull()) {
                action->setIcon(icon);
            }
            toolBar->addAction(action);
        }
        addToolBar(Qt::TopToolBarArea, toolBar);
        // Kept for the Tool Bar command, which shows or hides these five bands but not the measure
        // band or the practice bar.
        m_apToolBars[i] = toolBar;
    }

    // The measure bar follows tool bar 5 on the second row.
    m_pMeasureBand = new QToolBar(this);
    m_pMeasureBand->setObjectName(QStringLiteral("measureBand"));
    m_pMeasureBand->setFloatable(false);
    m_pMeasureBar = new CMeasureBar(m_pMeasureBand);
    m_pMeasureBand->addWidget(m_pMeasureBar);
    addToolBar(Qt::TopToolBarArea, m_pMeasureBand);
    // Each scroll event of the measure bar reaches OnHScroll with its scroll code and position.
    connect(m_pMeasureBar, &CMeasureBar::HScroll, this, &CMainFrame::OnHScroll);

    // The practice controls, in the row of the measure bar: the speed, one small button per
    // hand that steps it through play, mute and practise (its context menu offers the modes) and
    // the metronome. Short texts keep them all in view at the frame's default width.
    auto* practiceBar = new QToolBar(this);
    practiceBar->setObjectName(QStringLiteral("practiceBar"));
    practiceBar->setMovable(false); // no handle: its room goes to the controls
    m_pSpeedBox = new QSpinBox(practiceBar);
    m_pSpeedBox->setObjectName(QStringLiteral("practiceSpeed"));
    m_pSpeedBox->setRange(CSequencer::kMinSpeed, CSequencer::kMaxSpeed);
    m_pSpeedBox->setSingleStep(5);
    m_pSpeedBox->setSuffix(QStringLiteral("%"));
    // Set before valueChanged is connected below, so this start value does not reach the
    // sequencer.
    m_pSpeedBox->setValue(100);
    m_pSpeedBox->setToolTip(Text(TextId::PracticeSpeedLabel));
    // No arrows (Ctrl+Up / Ctrl+Down, the wheel and typing step it) and just wide enough for
    // "150%", so that the hands and the metronome stay in view beside the measure bar.
    m_pSpeedBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pSpeedBox->setFixedWidth(
        m_pSpeedBox->fontMetrics().horizontalAdvance(QStringLiteral("150%")) + 12);
    // Typed into only when clicked: Space and the arrows stay the frame's commands.
    m_pSpeedBox->setFocusPolicy(Qt::ClickFocus);
    practiceBar->addWidget(m_pSpeedBox);
    // Every change, typed, stepped or by the wheel, reaches SetPracticeSpeed, which sets, saves
    // and shows it.
    connect(m_pSpeedBox, &QSpinBox::valueChanged, this, &CMainFrame::SetPracticeSpeed);
    // Indexed by nHand, as m_apHandButtons is below, so kRightHand must be 0 and kLeftHand 1.
    const int handCommands[2] = {cmd::ID_RIGHT_HAND, cmd::ID_LEFT_HAND};
    for (int nHand : {kRightHand, kLeftHand}) {
        auto* button = new QToolButton(practiceBar);
        button->setObjectName(nHand == kRightHand ? QStringLiteral("rightHand")
                                                  : QStringLiteral("leftHand"));
        button->setFocusPolicy(Qt::NoFocus);
        button->setText(Text(nHand == kRightHand ? TextId::PracticeRightHandButton
                                                 : TextId::PracticeLeftHandButton));
        const int nId = handCommands[nHand];
        // A click steps the hand's mode through OnCommand, so it obeys the command's enabled state
        // just as the menu entry does.
        connect(button, &QToolButton::clicked, this, [this, nId] { OnCommand(nId); });
        // Its context menu chooses a mode at once (no arrow: it would take room).
        for (HandMode mode : {HandMode::Play, HandMode::Mute, HandMode::Practise}) {
            auto* choice = new QAction(HandModeText(mode), button);
            connect(choice, &QAction::triggered, this,
                    [this, nHand, mode] { SetHandMode(nHand, mode); });
            button->addAction(choice);
        }
        // The button's own actions, the three hand modes, become its context menu.
        button->setContextMenuPolicy(Qt::ActionsContextMenu);
        practiceBar->addWidget(button);
        m_apHandButtons[static_cast<size_t>(nHand)] = button;
    }
    m_pMetronomeButton = new QToolButton(practiceBar);
    m_pMetronomeButton->setObjectName(QStringLiteral("metronome"));
    m_pMetronomeButton->setText(Text(TextId::PracticeMetronomeButton));
    // Relies on CreateMenus having run, since Action(cmd::ID_METRONOME) is null otherwise.
    m_pMetronomeButton->setToolTip(Action(cmd::ID_METRONOME)->text());
    // Checkable so it can show the metronome state; a click runs the command, and
    // ShowPracticeState then sets the check from the sequencer.
    m_pMetronomeButton->setCheckable(true);
    m_pMetronomeButton->setFocusPolicy(Qt::NoFocus);
    connect(m_pMetronomeButton, &QToolButton::clicked, this,
            [this] { OnCommand(cmd::ID_METRONOME); });
    practiceBar->addWidget(m_pMetronomeButton);
    // The practice mode: the button shows the mode's first character and steps it; its context
    // menu chooses one at once.
    m_pModeButton = new QToolButton(practiceBar);
    m_pModeButton->setObjectName(QStringLiteral("practiceMode"));
    m_pModeButton->setFocusPolicy(Qt::NoFocus);
    connect(m_pModeButton, &QToolButton::clicked, this,
            [this] { OnCommand(cmd::ID_PRACTICE_MODE); });
    for (PracticeMode mode : {PracticeMode::Plain, PracticeMode::Wait, PracticeMode::PlayAlong}) {
        auto* choice = new QAction(PracticeModeText(mode), m_pModeButton);
        connect(choice, &QAction::triggered, this, [this, mode] { SetPracticeMode(mode); });
        m_pModeButton->addAction(choice);
    }
    m_pModeButton->setContextMenuPolicy(Qt::ActionsContextMenu);
    practiceBar->addWidget(m_pModeButton);
    // One character wide each (with a narrow margin, so that all four fit at the frame's default
    // width), narrower than a tool button's usual minimum.
    const int nCharButton = m_pMetronomeButton->fontMetrics().horizontalAdvance(QChar(0x62CD)) + 6;
    for (QToolButton* button :
         {m_apHandButtons[0], m_apHandButtons[1], m_pMetronomeButton, m_pModeButton}) {
        button->setFixedWidth(nCharButton);
    }
    addToolBar(Qt::TopToolBarArea, practiceBar);
    return true;
}

void CMainFrame::CreateStatusBar() {
    m_pStatusBar = new QStatusBar(this);
    m_pStatusBar->setObjectName(QString::number(cmd::AFX_IDW_STATUS_BAR));
    auto* ready = new QLabel(Text(TextId::StatusReady), m_pStatusBar);
    ready->setObjectName(QStringLiteral("messagePane"));
    // The message pane takes all spare width; the permanent widgets that follow line up on the
    // right in the order they are added.
    m_pStatusBar->addWidget(ready, 1);
    const struct {
        int id;
        TextId text;
    } indicators[] = {
        {cmd::ID_INDICATOR_KANA, TextId::IndicatorKana},
        {cmd::ID_INDICATOR_CAPS, TextId::IndicatorCaps},
        {cmd::ID_INDICATOR_NUM, TextId::IndicatorNum},
        {cmd::ID_INDICATOR_SCRL, TextId::IndicatorScrl},
    };
    // Added before the indicators, so the practice status sits to their left.
    m_pPracticeStatus = new QLabel(m_pStatusBar);
    m_pPracticeStatus->setObjectName(QStringLiteral("practiceStatus"));
    m_pStatusBar->addPermanentWidget(m_pPracticeStatus);
    for (const auto& ind : indicators) {
        auto* pane = new QLabel(Text(ind.text), m_pStatusBar);
        // Named by its indicator ID; eventFilter finds the Caps and Num panes by these names.
        pane->setObjectName(QString::number(ind.id));
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->sizeHint().width() + 8);
        // A pane is greyed while its lock is off or its state is not known yet.
        pane->setEnabled(false);
        m_pStatusBar->addPermanentWidget(pane);
    }
    setStatusBar(m_pStatusBar);
    // The X server reports the Caps Lock and Num Lock states with every key event.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        qApp->installEventFilter(this);
    }
}

// Once installed it sees every event of the application; it only reads key events and always hands
// the event to the base class's filter.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const quint32 state = static_cast<QKeyEvent*>(event)->nativeModifiers();
        constexpr quint32 kLockMask = 0x02; // Caps Lock
        constexpr quint32 kMod2Mask = 0x10; // Num Lock on common keyboard maps
        // The panes are looked up again on each key event; a pane that is not found is skipped.
        // The Kana and Scroll panes are never updated here.
        if (auto* caps =
                m_pStatusBar->findChild<QLabel*>(QString::number(cmd::ID_INDICATOR_CAPS))) {
            caps->setEnabled((state & kLockMask) != 0);
        }
        if (auto* num = m_pStatusBar->findChild<QLabel*>(QString::number(cmd::ID_INDICATOR_NUM))) {
            num->setEnabled((state & kMod2Mask) != 0);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Order matters: menus before tool bars, the measure bar's range before the view exists, and
// SetHost only after the view, the output watch and the geometry are in place, so that the
// document's calls find a complete frame. Returns false if the tool bars or the view cannot be
// created.
bool CMainFrame::Create() {
    setWindowTitle(Text(TextId::AppName));
    CreateMenus();
    if (!CreateToolBars()) {
        return false;
    }
    CreateStatusBar();
    // Measure 1 in a range of one measure until the document sets its own range.
    m_pMeasureBar->SetScrollPos(1);
    m_pMeasureBar->SetScrollRange(1, 1);

    m_pView = new CMelvoraView(m_pDoc, this, this);
    setCentralWidget(m_pView);
    if (!m_pView->Create()) {
        return false;
    }
    // Parented to the frame, which owns and deletes it.
    new COutputWatch(this, *m_pDoc);
    if (m_pDoc->m_pPlayer) {
        // Stored practice settings reach the sequencer before the first UpdateCommandUI shows
        // them.
        LoadPracticeSettings(*m_pDoc->m_pPlayer);
    }
    ApplyFrameGeometry();
    m_pDoc->SetHost(this);
    UpdateCommandUI();
    UpdateTitle();
    return true;
}

// Without a primary screen an 800x600 screen is assumed; m_rectPlaced keeps the target rectangle
// for FitPlacedFrame.
void CMainFrame::ApplyFrameGeometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(800, 600);
    m_rectPlaced = PreCreateGeometry(screenSize);
    move(m_rectPlaced.topLeft());
    resize(m_rectPlaced.size());
}

void CMainFrame::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The placed size is that of the whole window, decorations included. A window manager
    // tells the size of its decorations only some time after the window is first shown, so
    // look again for a short while (without a window manager there are none, and nothing
    // changes).
    if (!m_bFrameAdjusted && m_rectPlaced.isValid()) {
        // Set first, so that a later show, after hiding, never runs the fit again.
        m_bFrameAdjusted = true;
        if (!FitPlacedFrame()) {
            // Up to 20 checks 50 ms apart: the retries end after about one second, or sooner once
            // the margins are known.
            m_nFrameChecksLeft = 20;
            auto* timer = new QTimer(this);
            timer->setInterval(50);
            connect(timer, &QTimer::timeout, this, [this, timer] {
                // The timer is deleted once the fit succeeds or the count runs out; the window
                // then keeps its size without decorations counted.
                if (FitPlacedFrame() || --m_nFrameChecksLeft <= 0) {
                    timer->deleteLater();
                }
            });
            timer->start();
        }
    }
}

// Makes the whole window, decorations included, fill the placed rectangle. False while the
// size of the decorations is not known.
bool CMainFrame::FitPlacedFrame() {
    // Null margins mean either no native window yet or decorations not reported yet.
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (margins.isNull()) {
        return false;
    }
    // Example: a placed 840x740 with margins of 4 left, 4 right, 28 top and 4 bottom gives a
    // content size of 832x708.
    resize(m_rectPlaced.size() -
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom()));
    // For a top-level window move() places the outer frame, so the decorations start at the placed
    // corner.
    move(m_rectPlaced.topLeft());
    return true;
}

// The document title, then the program name.
void CMainFrame::UpdateTitle() {
    setWindowTitle(QString::fromStdString(m_pDoc->GetTitle()) + QStringLiteral(" - ") +
                   Text(TextId::AppName));
}

void CMainFrame::UpdateCommandUI() {
    // Undo and redo name the step they take back or do again.
    const CEditHistory& history = m_pDoc->History();
    if (QAction* undo = Action(cmd::ID_EDIT_UNDO)) {
        undo->setText(
            history.CanUndo()
                ? Text(TextId::MenuEditUndoFormat).arg(Text(EditKindText(history.UndoKind())))
                : Text(TextId::MenuEditUndo));
    }
    if (QAction* redo = Action(cmd::ID_EDIT_REDO)) {
        redo->setText(
            history.CanRedo()
                ? Text(TextId::MenuEditRedoFormat).arg(Text(EditKindText(history.RedoKind())))
                : Text(TextId::MenuEditRedo));
    }
    // Each command that has an action follows the document's enable rule; actions made outside
    // CreateAction are not in m_actions and are not touched here.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        it.value()->setEnabled(m_pDoc->IsCommandEnabled(it.key()));
        // The accidental and triplet tools show their state as a pressed button.
        if (const std::optional<bool> checked = EntryToolChecked(*m_pDoc, it.key())) {
            it.value()->setCheckable(true);
            it.value()->setChecked(*checked);
        }
    }
    ShowPracticeState();
}

// Returns early while the practice widgets do not exist yet or when there is no sequencer.
void CMainFrame::ShowPracticeState() {
    const CSequencer* pPlayer = m_pDoc->m_pPlayer;
    if (!pPlayer || !m_pSpeedBox || !m_pPracticeStatus) {
        return;
    }
    // The atomic speed is read once, so the spin box and the status line show the same value.
    const int nSpeed = pPlayer->m_nSpeed.load();
    if (m_pSpeedBox->value() != nSpeed) {
        // The blocker stops valueChanged, so showing the speed does not call SetPracticeSpeed and
        // save again.
        const QSignalBlocker block(m_pSpeedBox);
        m_pSpeedBox->setValue(nSpeed);
    }
    const QString right = HandModeText(pPlayer->GetHandMode(kRightHand));
    const QString left = HandModeText(pPlayer->GetHandMode(kLeftHand));
    // The buttons stay one character wide; their tool tips (and the status bar) say the mode.
    m_apHandButtons[kRightHand]->setToolTip(Text(TextId::PracticeRightHandFormat).arg(right));
    m_apHandButtons[kLeftHand]->setToolTip(Text(TextId::PracticeLeftHandFormat).arg(left));
    m_pMetronomeButton->setChecked(pPlayer->IsMetronomeOn());
    if (QAction* metronome = Action(cmd::ID_METRONOME)) {
        metronome->setChecked(pPlayer->IsMetronomeOn());
    }
    if (QAction* countIn = Action(cmd::ID_COUNT_IN)) {
        countIn->setChecked(pPlayer->IsCountInOn());
    }
    const PracticeMode mode = pPlayer->GetPracticeMode();
    m_pModeButton->setText(PracticeModeTexts(mode).second);
    m_pModeButton->setToolTip(Text(TextId::PracticeModeFormat).arg(PracticeModeText(mode)));
    // Checking one member of the exclusive group unchecks the others; the name matches the one
    // given in CreateMenus.
    for (QAction* choice : menuBar()->findChildren<QAction*>(
             QStringLiteral("practiceMode%1").arg(static_cast<int>(mode)))) {
        choice->setChecked(true);
    }
    // The format receives tempo, speed, right hand, left hand and mode, in that order.
    m_pPracticeStatus->setText(Text(TextId::PracticeStatusFormat)
                                   .arg(pPlayer->m_nTempo.load())
                                   .arg(nSpeed)
                                   .arg(right, left, PracticeModeText(mode)));
}

// Each setter changes the sequencer, saves the practice settings and redraws the practice
// controls; without a sequencer only the redraw runs.
void CMainFrame::SetPracticeMode(PracticeMode mode) {
    if (CSequencer* pPlayer = m_pDoc->m_pPlayer) {
        pPlayer->SetPracticeMode(mode);
        SavePracticeSettings(*pPlayer);
    }
    ShowPracticeState();
}

void CMainFrame::SetHandMode(int nHand, HandMode mode) {
    if (CSequencer* pPlayer = m_pDoc->m_pPlayer) {
        pPlayer->SetHandMode(nHand, mode);
        SavePracticeSettings(*pPlayer);
    }
    ShowPracticeState();
}

void CMainFrame::SetPracticeSpeed(int nPercent) {
    if (CSequencer* pPlayer = m_pDoc->m_pPlayer) {
        pPlayer->SetSpeed(nPercent);
        SavePracticeSettings(*pPlayer);
    }
    ShowPracticeState();
}

// Returns true for every practice command, even when nothing changes, so OnCommand runs neither
// its own switch nor UpdateCommandUI for them. Without a sequencer or measure bar it returns
// false, and the command falls through to OnCommand's switch, where no case matches.
bool CMainFrame::OnPracticeCommand(int nId) {
    CSequencer* pPlayer = m_pDoc->m_pPlayer;
    if (!pPlayer || !m_pMeasureBar) {
        return false;
    }
    const QScrollBar& scroll = *m_pMeasureBar->ScrollBar();
    switch (nId) {
    case cmd::ID_PLAY_STOP:
        // Play resumes where the last playback stopped, as the Play button does.
        OnCommand(pPlayer->IsRunning() ? cmd::ID_STOP : cmd::ID_PLAY);
        return true;
    case cmd::ID_MEASURE_PREV:
    case cmd::ID_MEASURE_NEXT: {
        // Steps the measure shown; never adds a measure after the last.
        const int nStep = nId == cmd::ID_MEASURE_NEXT ? 1 : -1;
        // Example: at measure 1 of a range 1 to 12, Previous gives clamp(0, 1, 12) = 1, the
        // current position, so nothing moves.
        const int nTarget =
            std::clamp(m_pMeasureBar->ScrollPos() + nStep, scroll.minimum(), scroll.maximum());
        // Nothing happens without a current measure, or when the clamp left the position
        // unchanged.
        if (m_pDoc->m_pCurMeasure && nTarget != m_pMeasureBar->ScrollPos()) {
            OnHScroll(SB_THUMBPOSITION, nTarget);
        }
        return true;
    }
    case cmd::ID_MEASURE_FIRST:
        // First and Last run even when already there; OnHScroll then redraws, or on the keyboard
        // display restarts playback at that measure.
        OnHScroll(SB_THUMBPOSITION, scroll.minimum());
        return true;
    case cmd::ID_MEASURE_LAST:
        OnHScroll(SB_THUMBPOSITION, scroll.maximum());
        return true;
    case cmd::ID_SPEED_UP:
        // Steps of 5, the same as the spin box's single step.
        SetPracticeSpeed(pPlayer->m_nSpeed.load() + 5);
        return true;
    case cmd::ID_SPEED_DOWN:
        SetPracticeSpeed(pPlayer->m_nSpeed.load() - 5);
        return true;
    case cmd::ID_RIGHT_HAND:
    case cmd::ID_LEFT_HAND: {
        const int nHand = nId == cmd::ID_RIGHT_HAND ? kRightHand : kLeftHand;
        SetHandMode(nHand, NextHandMode(pPlayer->GetHandMode(nHand)));
        return true;
    }
    case cmd::ID_METRONOME:
        pPlayer->SetMetronome(!pPlayer->IsMetronomeOn());
        SavePracticeSettings(*pPlayer);
        ShowPracticeState();
        return true;
    case cmd::ID_COUNT_IN:
        pPlayer->SetCountIn(!pPlayer->IsCountInOn());
        SavePracticeSettings(*pPlayer);
        ShowPracticeState();
        return true;
    case cmd::ID_PRACTICE_MODE:
        SetPracticeMode(NextPracticeMode(pPlayer->GetPracticeMode()));
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnCommand(int nId) {
    // A command that has become disabled (for example one posted earlier) is not run.
    if (!m_pDoc->IsCommandEnabled(nId)) {
        return;
    }
    // The view handles its own commands first; when it takes one, the command state is refreshed
    // and nothing else runs.
    if (m_pView && m_pView->OnCommand(nId)) {
        UpdateCommandUI();
        return;
    }
    // Practice commands update the practice controls themselves and skip the UpdateCommandUI at
    // the end.
    if (OnPracticeCommand(nId)) {
        return;
    }
    switch (nId) {
    case cmd::ID_FILE_NEW:
        m_pDoc->OnFileNew();
        break;
    case cmd::ID_FILE_OPEN:
        m_pDoc->OnFileOpen();
        break;
    case cmd::ID_FILE_SAVE:
        m_pDoc->OnFileSave();
        break;
    case cmd::ID_FILE_SAVE_AS:
        m_pDoc->OnFileSaveAs();
        break;
    case cmd::ID_SAMPLE:
        m_pDoc->OnSampleSong();
        break;
    case cmd::ID_VIEW_FINGERS:
        if (m_pView) {
            // A checkable action has already toggled when triggered fires, so its check is the new
            // setting.
            m_pView->SetShowFingers(Action(cmd::ID_VIEW_FINGERS)->isChecked());
        }
        break;
    case cmd::ID_GO_TO_MEASURE:
        OnGoToMeasure();
        break;
    case cmd::ID_SUGGEST_FINGERING:
        OnSuggestFingering(false);
        break;
    case cmd::ID_REFINGER_ALL:
        // Every finger the user set is replaced: ask first.
        if (ShowMessageBox(this, Text(TextId::RefingerAllQuestion), QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            OnSuggestFingering(true);
        }
        break;
    case cmd::ID_APP_ABOUT:
        OnAbout();
        break;
    case cmd::ID_SOUND_OUTPUT:
        // The dialog starts from the output in use: the one the start is opening, once opened.
        if (m_pView) {
            m_pView->WaitForOutput();
        }
        COutputDialog(this, *m_pDoc).DoModal();
        break;
    case cmd::ID_APP_EXIT:
        // close() goes through closeEvent, so the save-changes question still applies.
        close();
        break;
    case cmd::ID_VIEW_TOOLBAR: {
        const bool bShow = Action(nId)->isChecked();
        // Only the five command bands; the measure band and the practice bar stay visible.
        for (QToolBar* toolBar : m_apToolBars) {
            toolBar->setVisible(bShow);
        }
        break;
    }
    case cmd::ID_VIEW_STATUS_BAR:
        m_pStatusBar->setVisible(Action(nId)->isChecked());
        break;
    case cmd::ID_LANGUAGE_JAPANESE:
    case cmd::ID_LANGUAGE_ENGLISH:
        OnChooseLanguage(nId == cmd::ID_LANGUAGE_ENGLISH ? Language::English : Language::Japanese);
        break;
    case cmd::ID_CONTEXT_HELP:
        QWhatsThis::enterWhatsThisMode();
        break;
    case cmd::ID_HELP:
    case cmd::ID_HELP_MANUAL:
        ShowManual(this);
        break;
    case cmd::ID_HELP_FINDER:
    case cmd::ID_HELP_INDEX:
        ShowHelp();
        break;
    default:
        // Next and previous pane have nothing to do in this single-pane window.
        break;
    }
    // Runs after every case of the switch, including commands it does not handle.
    UpdateCommandUI();
}

// The comparison is with the saved choice, not this run's language: choosing the saved language
// again shows no message, even when this run uses another.
void CMainFrame::OnChooseLanguage(Language language) {
    const bool bChanged = language != LoadLanguageSetting();
    SaveLanguageSetting(language);
    // The windows keep their texts for this run: say when the choice takes effect.
    if (bChanged) {
        ShowMessageBox(this, Text(TextId::LanguageAtNextStart), QMessageBox::Information,
                       QMessageBox::Ok);
    }
}

void CMainFrame::ShowHelp() {
    ShowMessageBox(this, Text(TextId::HelpText), QMessageBox::Information, QMessageBox::Ok);
}

// Zero or a negative count gives the nothing-to-do message instead of the count.
void CMainFrame::OnSuggestFingering(bool bReplaceAll) {
    const int nFingered = SuggestDocFingering(*m_pDoc, bReplaceAll);
    ShowMessageBox(this,
                   nFingered > 0 ? Text(TextId::FingeringDoneFormat).arg(nFingered)
                                 : Text(TextId::FingeringNothingToDo),
                   QMessageBox::Information, QMessageBox::Ok);
}

// Without a current measure there is no position, and the dialog is not shown; an accepted number
// is passed to OnHScroll as a thumb position, like a drag ending on the bar.
void CMainFrame::OnGoToMeasure() {
    if (!m_pDoc->m_pCurMeasure) {
        return;
    }
    CGoToMeasureDialog dlg(this);
    dlg.m_nMaxMeasure = CountMeasures(m_pDoc->m_song);
    dlg.m_nMeasure = m_pDoc->m_pCurMeasure->number;
    if (dlg.DoModal() == QDialog::Accepted) {
        OnHScroll(SB_THUMBPOSITION, dlg.m_nMeasure);
    }
}

void CMainFrame::OnAbout() {
    CAboutBox box(this);
    box.DoModal();
}

// Turns a scroll code of the measure bar into a target measure. In the score view the target
// becomes the current measure, and a line-right step at the end may append one; on the keyboard
// display playback restarts at the target.
void CMainFrame::OnHScroll(int nCode, int nPos) {
    CMelvoraDoc* pDoc = m_pDoc;
    if (!pDoc || !m_pMeasureBar || !pDoc->m_pCurMeasure) {
        return;
    }
    CMeasureBar& bar = *m_pMeasureBar;
    const int nCur = bar.ScrollPos();
    const int nMin = bar.ScrollBar()->minimum();
    const int nMax = bar.ScrollBar()->maximum();

    // While the thumb is dragged only the label follows (and keyboard playback stops); the current
    // measure changes when the thumb is released with SB_THUMBPOSITION.
    if (nCode == SB_THUMBTRACK) {
        if (pDoc->m_bKeyboardView) {
            pDoc->m_pTransport->Stop(false);
        }
        bar.SetMeasureLabel(nPos);
        if (pDoc->m_bKeyboardView && m_pView) {
            m_pView->InvalidateErase();
        }
        return;
    }

    // Example: at measure 3 of a range 1 to 20, SB_PAGELEFT gives max(-5, 1) = 1 and SB_PAGERIGHT
    // gives min(11, 20) = 11.
    int nTarget;
    switch (nCode) {
    case SB_LINELEFT:
        nTarget = std::max(nCur - 1, nMin);
        break;
    case SB_PAGELEFT:
        nTarget = std::max(nCur - 8, nMin);
        break;
    case SB_PAGERIGHT:
        nTarget = std::min(nCur + 8, nMax);
        break;
    case SB_THUMBPOSITION:
        nTarget = nPos;
        break;
    case SB_LINERIGHT:
        nTarget = std::min(nCur + 1, nMax);
        break;
    // Any other scroll code is ignored.
    default:
        return;
    }

    if (!pDoc->m_bKeyboardView) {
        // Line right steps to the next measure, or at the last one appends a new measure unless
        // that last measure is empty and no earlier measure reaches into it.
        if (nCode == SB_LINERIGHT) {
            MeasureRec* pCur = pDoc->m_pCurMeasure;
            if (pCur->next) {
                pDoc->m_pCurMeasure = pCur->next;
            } else if (!pCur->firstNote && PrevMeasureOverhangs(pCur) == 0) {
                // An empty last measure that nothing reaches into: nothing to append.
                if (m_pView) {
                    m_pView->InvalidateErase();
                }
                return;
            } else {
                {
                    // The CSongEdit lives only in this block: it ends after the append and the
                    // step to the new measure, before the compile flag and the bar range change.
                    CSongEdit edit(*pDoc, EditKind::MeasureAppend, pCur->number, pCur->number);
                    AppendMeasure(pDoc->m_song);
                    pDoc->m_pCurMeasure = pCur->next;
                }
                pDoc->m_bNeedsCompile = 1;
                // The range now ends at the new measure: appending after measure 12 gives 1 to 13.
                bar.SetScrollRange(1, pDoc->m_pCurMeasure->number);
            }
            bar.SetScrollPos(pDoc->m_pCurMeasure->number);
        } else {
            // Other codes move the bar first, then take the measure with that number, or the first
            // measure if no measure has it.
            bar.SetScrollPos(nTarget);
            MeasureRec* pMeasure = FindMeasure(pDoc->m_song, nTarget);
            pDoc->m_pCurMeasure = pMeasure ? pMeasure : pDoc->m_song.m_pFirstMeasure;
        }
        if (m_pView) {
            m_pView->InvalidateErase();
        }
        return;
    }

    // Keyboard display: restart playback at the chosen measure (on the output the start is
    // still opening, once it has opened).
    if (m_pView && !m_pView->WaitForOutput()) {
        return;
    }
    CTransport& transport = *pDoc->m_pTransport;
    transport.Stop(false);
    // Before the bar moves: a measure notification still queued must not move it back.
    if (m_pView) {
        m_pView->ClearKeyboardForJump();
    }
    bar.SetScrollPos(nTarget);
    // A measure chosen on the bar plays on from there, leaving a range that repeated; a lost
    // output is said, as Play says it, not played into silently.
    const TransportResult result = transport.PlayFromMeasure(nTarget, pDoc->m_song.m_nProgram);
    if (result == TransportResult::Started && m_pView) {
        m_pView->BeginPracticeView(); // a practice run starts afresh there
    }
    // Only a lost output is reported here; any other result stays silent.
    if (result == TransportResult::OutputLost) {
        ShowMessageBox(this, TransportFailureText(result), QMessageBox::Warning, QMessageBox::Ok);
    }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // The save-changes question; Cancel keeps the program running.
    if (!m_pDoc->SaveModified()) {
        e->ignore();
        return;
    }
    // Playback stops only once closing is confirmed.
    m_pDoc->m_pTransport->Stop();
    QMainWindow::closeEvent(e);
}

// ---- the document's host ---------------------------------------------------------------------

DocAnswer CMainFrame::AskSaveChanges(const std::string& title) {
    // Any answer other than Yes or No, closing the box included, counts as Cancel.
    const QMessageBox::StandardButton answer = ShowMessageBox(
        this, Text(TextId::SaveChangesFormat).arg(QString::fromStdString(title)),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return answer == QMessageBox::Yes  ? DocAnswer::Yes
           : answer == QMessageBox::No ? DocAnswer::No
                                       : DocAnswer::Cancel;
}

DocAnswer CMainFrame::ShowMessage(DocMessage id, const std::string& text) {
    // Defaults for every message kind not named below: a warning with OK only.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (id == DocMessage::LegacySaveQuestion) {
        buttons = QMessageBox::Yes | QMessageBox::No;
    } else if (id == DocMessage::SampleQuestion) {
        icon = QMessageBox::Information;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    } else if (id == DocMessage::ImportSummary) {
        icon = QMessageBox::Information;
    } else if (id == DocMessage::ImportSummaryOfferFingering) {
        icon = QMessageBox::Information;
        buttons = QMessageBox::Yes | QMessageBox::No;
    } else if (id == DocMessage::ImportOfferPiano) {
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
    }
    // The document's messages are owned by no window.
    switch (ShowMessageBox(nullptr, QString::fromStdString(text), icon, buttons)) {
    // OK and Yes both mean Yes; No means No; anything else means Cancel.
    case QMessageBox::Yes:
    case QMessageBox::Ok:
        return DocAnswer::Yes;
    case QMessageBox::No:
        return DocAnswer::No;
    default:
        return DocAnswer::Cancel;
    }
}

// The chosen path is turned into the local 8-bit file name encoding; a cancelled dialog gives no
// value.
std::optional<std::string> CMainFrame::ChooseOpenPath() {
    if (const std::optional<QString> path = ChooseSongFile(this, FileDialogKind::Open)) {
        return QFile::encodeName(*path).toStdString();
    }
    return std::nullopt;
}

std::optional<std::string> CMainFrame::ChooseSavePath(const std::string& proposedName) {
    // The proposed name comes in that encoding and is decoded for the dialog.
    if (const std::optional<QString> path =
            ChooseSongFile(this, FileDialogKind::Save, QFile::decodeName(proposedName.c_str()))) {
        return QFile::encodeName(*path).toStdString();
    }
    return std::nullopt;
}

// This call and the ones below do nothing while the measure bar does not exist yet.
void CMainFrame::SetMeasureBarRange(int first, int last, int position) {
    if (m_pMeasureBar) {
        m_pMeasureBar->SetScrollRange(first, last);
        m_pMeasureBar->SetScrollPos(position);
    }
}

void CMainFrame::SetMeasureBarPos(int nPos) {
    if (m_pMeasureBar) {
        m_pMeasureBar->SetScrollPos(nPos);
    }
}

// 0 when there is no measure bar yet.
int CMainFrame::MeasureBarPos() const {
    return m_pMeasureBar ? m_pMeasureBar->ScrollPos() : 0;
}

void CMainFrame::SetMeasureLabel(int nMeasure) {
    if (m_pMeasureBar) {
        m_pMeasureBar->SetMeasureLabel(nMeasure);
    }
}

// Queued, so the new file runs after the current event returns, and still through OnCommand with
// its enabled check.
void CMainFrame::PostFileNew() {
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(cmd::ID_FILE_NEW); }, Qt::QueuedConnection);
}

void CMainFrame::RepaintView() {
    if (m_pView) {
        m_pView->InvalidateErase();
    }
}

// Called by the document when its state changes: refreshes the title and every command's state.
void CMainFrame::DocumentStateChanged() {
    UpdateTitle();
    UpdateCommandUI();
}
