// The view window: the client area of the main frame. It shows the score-edit display of the
// current measure or, during and after playback, the keyboard display, and receives the
// sequencer's notifications as posted events.
//
// Drawing goes into a surface image the size of the client area: a full repaint erases the
// surface and draws the display into it; immediate feedback paints into the surface and updates
// only the changed rectangle. paintEvent only copies the surface to the screen.
#pragma once

#include "playback/MidiInDevice.h"
#include "playback/PracticeJudge.h"
#include "playback/Sequencer.h"
#include "view/ComingNotes.h"
#include "view/KeyboardDisplay.h"
#include "view/ViewFrame.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <utility>
#include <vector>

class CComputerKeyboardIn;
enum class TransportResult;

// What a transport command that did not start playback means to the user.
QString TransportFailureText(TransportResult result);
class CMelvoraDoc;
struct NoteRec;

// Event types of the three sequencer notifications.
inline constexpr QEvent::Type kSeqMeasureEvent = static_cast<QEvent::Type>(QEvent::User + 1);
inline constexpr QEvent::Type kSeqKeyEvent = static_cast<QEvent::Type>(QEvent::User + 2);
inline constexpr QEvent::Type kSeqEndEvent = static_cast<QEvent::Type>(QEvent::User + 3);
// The MIDI output that the start began opening on a worker thread has finished opening.
inline constexpr QEvent::Type kOutputOpenedEvent = static_cast<QEvent::Type>(QEvent::User + 4);
// Event type of a note the learner played (CMidiInEvent).
inline constexpr QEvent::Type kMidiInEvent = static_cast<QEvent::Type>(QEvent::User + 5);
// Event type of a note of a practice run with its live judgement (CRunNoteEvent).
inline constexpr QEvent::Type kRunNoteEvent = static_cast<QEvent::Type>(QEvent::User + 6);

// A posted notification: the measure number, or the five bytes of a key display record.
class CSeqEvent : public QEvent {
public:
    CSeqEvent(QEvent::Type type, int32_t nValue = 0, KeyDisplayRec key = {}, int64_t nRunMs = -1)
        : QEvent(type), m_nValue(nValue), m_key(key), m_nRunMs(nRunMs) {}
    int32_t m_nValue;
    KeyDisplayRec m_key;
    int64_t m_nRunMs; // a measure: where the practice run's clock stood when it began
};

// A posted note of the learner, by value.
class CMidiInEvent : public QEvent {
public:
    explicit CMidiInEvent(const MidiInEvent& event) : QEvent(kMidiInEvent), m_event(event) {}
    MidiInEvent m_event;
};

// A posted note of a practice run, by value.
class CRunNoteEvent : public QEvent {
public:
    explicit CRunNoteEvent(const RunNote& note) : QEvent(kRunNoteEvent), m_note(note) {}
    RunNote m_note;
};

// A key the learner is awaited to play next: its MIDI key, hand (0 right, 1 left) and finger
// (1-5, 0 none).
struct AwaitedKey {
    int nPitch = 0;
    int nHand = 0;
    int nFinger = 0;
};

class CMelvoraView : public QWidget {
    Q_OBJECT
public:
    // pFrame: the frame's measure bar and command enabling (may be null); pParent: the window.
    CMelvoraView(CMelvoraDoc* pDoc, IViewFrame* pFrame, QWidget* pParent = nullptr);
    ~CMelvoraView() override;

    // Window creation: opens the MIDI output and prepares the view-wide objects. When the MIDI
    // output cannot be opened, the warning says why and offers to choose another output; false
    // when the user declines or chooses none. An output whose opening BeginOpeningMidiOut began
    // is not waited for: it is taken when it has opened (see WaitForOutput).
    bool Create();

    // Starts opening the document's MIDI output on a worker thread, so that the window is shown
    // while the SoundFont loads. With OpenStart::WhenReleased the loading waits until the view has
    // first been painted (or until something needs the output first), so that the window comes
    // up before the synthesizer takes the processor.
    static void
    BeginOpeningMidiOut(CMelvoraDoc& doc,
                        CMidiOutDevice::OpenStart start = CMidiOutDevice::OpenStart::Now);
    // The output that the start began opening has not been taken yet.
    bool OutputPending() const { return m_bOutputPending; }
    // Waits for the output that the start began opening and takes it: a failure gets the
    // start-up warning and the offer of another output, and declining closes the window. A
    // play that came while it opened starts now. True when the output is open (or none was
    // pending).
    bool WaitForOutput();

    CMelvoraDoc* GetDocument() const { return m_pDoc; }
    IViewFrame* GetParentFrame() const { return m_pFrame; }

    // Runs a command meant for the view; false when the view does not handle it.
    bool OnCommand(int nId);
    // Whether the score shows each note's finger (on by default); a change redraws it.
    bool ShowsFingers() const { return m_bShowFingers; }
    void SetShowFingers(bool bShow);
    // Undo and redo of the document's history; the song's notes may be replaced, so a right
    // button drag in progress is forgotten.
    void OnUndo();
    void OnRedo();

    // Erases the whole surface, draws the display into it and shows it.
    void InvalidateErase();
    // Draws the current display (without erasing) into the surface and shows it.
    void InvalidateNoErase();

    // The drawn surface (what the screen shows).
    const QImage& Surface() const { return m_surface; }
    // The keyboard display's placement, picture and finger positions.
    CKeyboardDisplay& Keyboard() { return m_keyboard; }
    const CKeyboardDisplay& Keyboard() const { return m_keyboard; }

    // The measure notification: the measure bar and the current measure follow playback; in a
    // practice run, nRunMs (the run's clock at the measure's start) places the song on the
    // run's clock.
    void OnSeqMeasure(int32_t nMeasure, int64_t nRunMs = -1);
    // The key notification: one key of the keyboard display pressed or released.
    void OnSeqKey(const KeyDisplayRec& rec);

    // A note of the learner (input, computer keyboard or mouse): its mark on the keyboard
    // display, a dot in the hand's colour when the song plays that key now, red otherwise.
    void OnMidiIn(const MidiInEvent& event);
    // Each note of a practice run with its live judgement (in wait mode: correct, or wrong while
    // the song waits), on the UI thread in the order played: where the keyboard display flashes
    // the key right or wrong. Keeps the run's latest judgement.
    void ShowLiveJudgement(const RunNote& note);
    const RunNote& LastLiveJudgement() const { return m_lastJudgement; }
    // A practice run (wait or play along with a practised hand) has started: its practised
    // notes are collected, to be placed on the run's clock as its measures begin. Call it after
    // every start of a run.
    void BeginPracticeView();
    // The practice run has stopped (Stop, the song's end): the part of the song it covered is
    // judged against the learner's notes and the results panel opens. Plain play, or a run
    // with no practised hand, shows nothing.
    void FinishPracticeView();
    // The awaited keys follow the onset the song holds at (none while it plays on).
    void SyncAwaitedKeys();
    // Opens the input the program's options choose (after the output), telling the user when it
    // cannot be opened; the input is then none.
    void OpenChosenInput();
    // With an input open, the keyboard display (start-up: the learner can play at once, before
    // any song has played, and sees the keys played).
    void ShowKeyboardForInput();
    // Asked once a second: an input port that has gone is reported once and the input falls
    // back to none.
    void CheckInput();
    // The computer keyboard, when it is the chosen input (else null).
    CComputerKeyboardIn* ComputerKeyboard() const;
    // The keys the learner holds now, as the keyboard display marks them (tests).
    bool IsPlayedKeyMarked(int nPitch) const {
        return nPitch >= 0 && nPitch < 128 && m_abPlayed[static_cast<size_t>(nPitch)];
    }

    // ---- the practice marks of the keyboard display ----
    // The coming notes above the keyboard (the song's notes of the next beats, falling towards
    // their keys): redraws them at the song's position now. While the sequencer runs, or a flash
    // or timing mark is still fading, a frame timer goes on redrawing them; once neither is the
    // case it stops, and the notes stand still where the song stopped. Call it after starting,
    // stopping or moving the sequencer other than through the view's own commands.
    void UpdateComingNotes();
    // The coming notes: how many beats ahead they reach (CComingNotes::SetBeats) and the notes.
    CComingNotes& ComingNotes() { return m_coming; }
    // Marks the keys of the awaited onset on the keyboard, each outlined in its hand's colour
    // with its finger's digit, in place of the keys marked before; an empty list clears them.
    // The marks stay on top of the lit keys until replaced.
    void MarkAwaitedKeys(const std::vector<AwaitedKey>& keys);
    const std::vector<AwaitedKey>& AwaitedKeys() const { return m_aAwaited; }
    // Flashes a key the learner played, just above it: in the hand's colour (0 right, 1 left)
    // for a correct note, red for a wrong one (any other hand value). The flash fades out over
    // kFlashMs.
    void FlashKey(int nPitch, int nHand);
    // The timing of a note played along: a short tick left of the key for early (nOffsetMs < 0),
    // right of it for late (> 0); 0 marks nothing. It fades out over kTimingMarkMs.
    void MarkTiming(int nPitch, int nOffsetMs);
    static constexpr int kFlashMs = 300;
    static constexpr int kTimingMarkMs = 600;
    // The clock the flashes fade by, in milliseconds (tests set their own; by default a monotonic
    // clock).
    void SetMarkClock(std::function<int64_t()> fnNowMs) { m_fnNowMs = std::move(fnNowMs); }
    // The frame timer of the coming notes and marks is running (tests).
    bool IsFrameTimerActive() const { return m_frameTimer.isActive(); }

    // The note-entry tools 266-276: accidental, length, clear and triplet. False for any other
    // command.
    bool OnEntryTool(int nId);
    // Play (from where the last playback stopped, or from the beginning after the end); true
    // when playback started. Play range asks for a range and repeats it until stopped. Stop
    // also ends continuous playback.
    bool OnPlay();
    void OnPlayRange();
    void OnStop();
    // Playback goes on elsewhere than where it stopped (a range, a measure chosen on the bar):
    // draws what the stopped playback still had queued, then a plain keyboard, since no key it
    // left lit is held at the new place. Call it while the sequencer is stopped.
    void ClearKeyboardForJump();
    // The play-list command: the play-list dialog, then the first song of an accepted list.
    void OnContinuousPlay();
    // The end of a song: a practice run shows its results; during continuous playback the next
    // playable song opens and plays.
    void OnSeqEnd();
    // Opens and plays the next playable song of the play list's round.
    void PlayNextSong();

    // Hit tests against the layout of the last score paint: the note of the current measure under
    // a client point, or a note starting the next measure drawn right of the bar line; null when
    // there is none.
    NoteRec* NoteAt(QPoint pt) const;
    NoteRec* NextMeasureNoteAt(QPoint pt) const;

    // Note entry in the score-edit display: a left click enters a note (with Shift deletes one),
    // a double click opens the note dialog, a right-button drag from one note to a later one
    // opens the link dialog.
    void OnLButtonDown(Qt::KeyboardModifiers flags, QPoint pt);
    void OnLButtonDblClk(QPoint pt);
    void OnRButtonDown(QPoint pt);
    void OnRButtonUp(QPoint pt);

    // Score-edit mode (leaves the keyboard display, stops playback) and the magnifier.
    void OnScoreEdit();
    void OnMagnifier();

    // Settings and measure-editing commands 256-265.
    void OnClef();
    void OnKeySignature();
    void OnTimeSignature();
    void OnTempo();
    void OnInstrument();
    void OnDeleteMeasures();
    void OnInsertMeasure();
    void OnCopyMeasures();
    void OnMoveMeasures();
    void OnShowNext();
    // Runs one of the commands above; false for any other id.
    bool OnSettingsCommand(int nId);

protected:
    // Erases the background: the plain window background while editing the score, a wall of
    // watermark tiles under the keyboard display.
    void OnEraseBkgnd(QPainter& dc);
    void OnDraw(QPainter& dc);

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // In the keyboard display the left button drags the keyboard and the arrow keys move it.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // With the computer keyboard as input, letter and digit keys play and "." / ","
    // move both rows by an octave; losing the focus releases every held key.
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Posts the notifications of the sequencer's timer thread to this view.
    class CNotifier : public ISequencerNotify {
    public:
        explicit CNotifier(CMelvoraView* pView) : m_pView(pView) {}
        void OnSeqMeasure(int32_t nMeasure) override;
        void OnSeqKey(const KeyDisplayRec& rec) override;
        void OnSeqEnd() override;

    private:
        CMelvoraView* m_pView;
    };

    // Posts the learner's notes (from RtMidi's thread or the UI thread) to this view.
    class CInputNotifier : public IMidiInListener {
    public:
        explicit CInputNotifier(CMelvoraView* pView) : m_pView(pView) {}
        void OnMidiIn(const MidiInEvent& event) override;

    private:
        CMelvoraView* m_pView;
    };

    // The marks are an overlay on the keyboard: lifted (what was under them put back) before
    // anything is drawn into the surface, and laid again afterwards for every held key. Each
    // returns the client rectangle it changed.
    QRect LiftPlayedMarks(QPainter& dc);
    QRect LayPlayedMarks(QPainter& dc);
    // The awaited keys' marks, an overlay under the played marks: lifted and laid the same way.
    QRect LiftAwaitedMarks(QPainter& dc);
    QRect LayAwaitedMarks(QPainter& dc);
    // The space above the keyboard: what the last frame drew there is put back to the
    // background, then the coming notes and the fading marks are drawn. Returns the client
    // rectangle changed.
    QRect DrawComingSpace(QPainter& dc);
    // Drops the flashes and timing marks that have faded; true when some are still visible.
    bool PruneFlashes();
    // The status-bar line that names the computer keyboard's rows and octave keys.
    void ShowKeyboardInputStatus();

    void RedrawSurface(bool bErase);
    // A surface of this size for RedrawSurface, its memory mapped at once.
    static QImage NewSurface(QSize size);
    // Switches to the keyboard display and shows it at once (play commands).
    void ShowKeyboardDisplay();
    // Program change and Start; a failure is shown. True when playback started.
    bool StartPlayback();
    // Compiles the song when it changed since the last compile. False, with the user told, when
    // editing has grown it beyond what a song may compile to: then nothing is compiled.
    bool CompileForPlay();
    // Paints one change straight into the surface and shows just the rectangle it returns.
    void DrawAtOnce(const std::function<QRect(QPainter&)>& draw);
    // A note of the previous measure whose carried-over part lies under the point, or null.
    NoteRec* CarriedNoteAt(QPoint pt) const;
    // A message in the frame's status bar (a song of the play list skipped).
    void ShowStatusMessage(const QString& text);
    // The start-up warning for an output that failed, with the offer to choose another. True
    // when the user chose one and it is open.
    bool OfferAnotherOutput(const CMidiOutDevice& device);
    // Makes the sequencer's notifications reach this view (once its output is settled).
    void AttachPlayer();

    // The output that the start began opening has not been taken yet (see WaitForOutput).
    bool m_bOutputPending = false;
    // A play command came while the output opened: playback starts once it has opened.
    bool m_bStartWhenReady = false;

    CMelvoraDoc* m_pDoc;
    IViewFrame* m_pFrame;
    CNotifier m_notifier{this};
    CInputNotifier m_inputNotifier{this};
    // Posts the notes of a practice run (from the input's thread) to this view.
    class CRunNotifier : public IRunListener {
    public:
        explicit CRunNotifier(CMelvoraView* pView) : m_pView(pView) {}
        void OnRunNote(const RunNote& note) override;

    private:
        CMelvoraView* m_pView;
    };
    CRunNotifier m_runNotifier{this};
    RunNote m_lastJudgement;
    // The practice run being shown: its mode, its practised notes on the song's clock, and
    // where each measure it played began on the run's clock (measure, run ms), in order.
    struct ShownRun {
        bool bOpen = false;
        JudgeMode mode = JudgeMode::PlayAlong;
        PracticeSong song;
        std::vector<std::pair<int32_t, int64_t>> aMeasureStarts;
    };
    ShownRun m_run;
    // The practised notes of the run placed on the run's clock: up to the last measure begun,
    // or (bLive) each later one too as if the song went on from there.
    PracticeSong RunOnItsClock(bool bLive) const;
    QTimer m_inputWatch; // asks the input port whether it is still there
    // The song's lit key by MIDI key: its hand (0/1), or -1 when the song does not light it.
    std::array<int8_t, 128> m_anSongHand{};
    // Keys the learner holds; keys whose mark the surface shows, and what it showed under it.
    std::array<bool, 128> m_abPlayed{};
    std::array<bool, 128> m_abMarked{};
    std::array<QImage, 128> m_aUnderMark;
    bool m_bMouseKey = false; // the left button plays a key of the keyboard display
    QImage m_surface;
    CKeyboardDisplay m_keyboard;
    bool m_bCreated = false;
    bool m_bPainted = false; // the view has been painted once
    // The note under the cursor when the right button went down (a note of the current measure),
    // or null. Checked against the current measure again at release.
    NoteRec* m_pLinkStart = nullptr;
    bool m_bShowFingers = true;

    // The coming notes, the background of the space above the keyboard (captured when the
    // keyboard is drawn) and what the last frame drew on it.
    CComingNotes m_coming;
    QImage m_spaceBackground;
    QRect m_rcSpaceDrawn;
    QTimer m_frameTimer;
    // The awaited keys, and the surface under each mark laid (what lifting puts back).
    std::vector<AwaitedKey> m_aAwaited;
    std::vector<std::pair<QRect, QImage>> m_aUnderAwaited;
    // A flash or timing mark above a key: kind 0 flash, -1 early tick, +1 late tick.
    struct KeyFlash {
        int nPitch;
        QColor colour;
        int nKind;
        int64_t nStartMs;
    };
    std::vector<KeyFlash> m_aFlashes;
    std::function<int64_t()> m_fnNowMs;
};
