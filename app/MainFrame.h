// The main window: menu, accelerators, five tool bars and the measure bar at the top, the view
// in the middle and the status bar at the bottom. Every command is one QAction carrying its id;
// OnCommand routes it to the view, then the document side, then the frame and the application.
#pragma once

#include "document/DocHost.h"
#include "texts/Texts.h"
#include "view/ViewFrame.h"

#include <QHash>
#include <QMainWindow>
#include <array>
#include <cstdint>

enum class HandMode : int32_t;
enum class PracticeMode : int32_t;

class CMelvoraDoc;
class CMelvoraView;
class CMeasureBar;
class QAction;
class QLabel;
class QSpinBox;
class QToolBar;
class QToolButton;

class CMainFrame : public QMainWindow, public IDocHost, public IViewFrame {
    Q_OBJECT
public:
    explicit CMainFrame(CMelvoraDoc* pDoc);
    ~CMainFrame() override;

    // Size and place of the frame on a screen of the given size: width min(screen, 840), height
    // min(screen - 30, 740), centred horizontally at the top.
    static QRect PreCreateGeometry(const QSize& screen);

    // Builds the bars, the view and the measure bar. False when the window cannot be used (the
    // MIDI output could not be opened; the user has been told).
    bool Create();

    CMelvoraDoc* GetActiveDocument() const { return m_pDoc; }
    CMelvoraView* View() const { return m_pView; }
    CMeasureBar* MeasureBar() const { return m_pMeasureBar; }
    QToolBar* ToolBar(int nIndex) const { return m_apToolBars[nIndex]; } // 0..4
    QStatusBar* StatusBar() const { return m_pStatusBar; }
    // The action of a command id, or null.
    QAction* Action(int nId) const { return m_actions.value(nId); }

    // Runs a command as if chosen from the menu, a tool bar or an accelerator.
    void OnCommand(int nId);
    // Enables and disables the commands from the document's state.
    void UpdateCommandUI() override;
    // Scroll notification of the measure bar.
    void OnHScroll(int nCode, int nPos);
    // Window title from the document's title.
    void UpdateTitle();

    // The document's questions, dialogs and requests.
    DocAnswer AskSaveChanges(const std::string& title) override;
    DocAnswer ShowMessage(DocMessage id, const std::string& text) override;
    std::optional<std::string> ChooseOpenPath() override;
    std::optional<std::string> ChooseSavePath(const std::string& proposedName) override;
    // (The measure bar range serves the document and the view alike.)
    void SetMeasureBarRange(int first, int last, int position) override;
    void PostFileNew() override;
    void RepaintView() override;
    void DocumentStateChanged() override;

    // The view's measure bar.
    void SetMeasureBarPos(int nPos) override;
    int MeasureBarPos() const override;
    void SetMeasureLabel(int nMeasure) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    QAction* CreateAction(int nId, const QString& text = {});
    void CreateMenus();
    bool CreateToolBars();
    void CreateStatusBar();
    void ShowHelp();
    // View -> Language: remembers the language for the next start.
    void OnChooseLanguage(Language language);
    void OnAbout();
    // Fills the missing fingers of the song (bReplaceAll: fingers every note anew) and tells how
    // many notes it fingered.
    void OnSuggestFingering(bool bReplaceAll);
    // The practice commands (play/stop, the measure keys, speed and hands); false for others.
    bool OnPracticeCommand(int nId);
    // The practice speed from the tool bar or a shortcut: set at once, shown and remembered.
    void SetPracticeSpeed(int nPercent);
    // A hand's mode from its button or its command: set at once, shown and remembered.
    void SetHandMode(int nHand, HandMode mode);
    // Chooses the practice mode of the runs to come and remembers it.
    void SetPracticeMode(PracticeMode mode);
    // The speed box, the hand buttons and the status-bar pane show the player's choices.
    void ShowPracticeState();
    // Asks for a measure number and shows that measure (in the keyboard display: plays from it).
    void OnGoToMeasure();
    void ApplyFrameGeometry();
    bool FitPlacedFrame();

    CMelvoraDoc* m_pDoc;
    QStatusBar* m_pStatusBar = nullptr;
    std::array<QToolBar*, 5> m_apToolBars{};
    QToolBar* m_pMeasureBand = nullptr;
    CMeasureBar* m_pMeasureBar = nullptr;
    QSpinBox* m_pSpeedBox = nullptr;
    std::array<QToolButton*, 2> m_apHandButtons{};
    QToolButton* m_pMetronomeButton = nullptr;
    QToolButton* m_pModeButton = nullptr; // the practice mode, one character
    QLabel* m_pPracticeStatus = nullptr;
    CMelvoraView* m_pView = nullptr;
    QHash<int, QAction*> m_actions;
    QRect m_rectPlaced;
    bool m_bFrameAdjusted = false;
    int m_nFrameChecksLeft = 0; // further looks for the window manager's decorations
};
