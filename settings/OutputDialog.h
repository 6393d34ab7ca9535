// The sound output dialog: the embedded synthesizer (with its SoundFont and volume) or one of
// the ALSA sequencer's MIDI ports, a button that lists the ports again and one that plays a
// short chord through the chosen output. OK makes the choice the program's output (a song that
// plays goes on from the same place on the new output) and remembers it for the next start;
// an output that cannot be opened is reported and the dialog stays open with the previous
// output still working. Cancel puts back the output the dialog started with.
//
// Below the output, the input of the learner's own notes: none, the computer keyboard, or one
// of the sequencer's MIDI input ports (listed again with the outputs), and whether they sound
// through the output (echo). OK opens it and remembers it; an input that cannot be opened is
// reported, the input is then none and the dialog stays open.
#pragma once

#include "playback/MidiInChoice.h"
#include "playback/MidiOutChoice.h"
#include "ui/DialogTemplate.h"

#include <QTimer>
#include <vector>

class CMelvoraDoc;

class COutputDialog : public CTemplateDialog {
    Q_OBJECT
public:
    // Control ids.
    static constexpr int IDC_OUTPUT_LABEL = 1100;
    static constexpr int IDC_OUTPUT_LIST = 1101;
    static constexpr int IDC_OUTPUT_REFRESH = 1102;
    static constexpr int IDC_OUTPUT_PORTS = 1103;
    static constexpr int IDC_SYNTH_GROUP = 1104;
    static constexpr int IDC_SOUNDFONT_LABEL = 1105;
    static constexpr int IDC_SOUNDFONT = 1106;
    static constexpr int IDC_SOUNDFONT_BROWSE = 1107;
    static constexpr int IDC_VOLUME_LABEL = 1108;
    static constexpr int IDC_VOLUME = 1109;
    static constexpr int IDC_VOLUME_VALUE = 1110;
    static constexpr int IDC_OUTPUT_TEST = 1111;
    static constexpr int IDC_INPUT_GROUP = 1112;
    static constexpr int IDC_INPUT_LABEL = 1113;
    static constexpr int IDC_INPUT_LIST = 1114;
    static constexpr int IDC_INPUT_ECHO = 1115;

    COutputDialog(QWidget* parent, CMelvoraDoc& doc);
    ~COutputDialog() override;

    // Where the dialog lists the MIDI ports (tests install a fake list). Empty: the ALSA
    // sequencer. Returns the previous lister.
    static MidiPortLister SetPortLister(MidiPortLister lister);
    // The same for the MIDI input ports.
    static MidiPortLister SetInputPortLister(MidiPortLister lister);

    // The choice the controls show.
    MidiOutOptions Choice() const;

    // Lists the ports again, keeping the chosen output selected.
    void OnRefresh();
    // Plays the test chord through the chosen output (switching to it first).
    void OnTest();
    // Lets the user pick a SoundFont file.
    void OnBrowse();

protected:
    void OnInitDialog() override;
    void done(int nResult) override;

private:
    void FillOutputs(const std::string& strSelect);
    void FillInputs(const std::string& strSelect);
    // Opens the chosen input unless it is already open. False (the user has been told why,
    // the input is none) when it cannot be opened.
    bool ApplyInput();
    void FillSoundFonts(const std::string& strSelect);
    void SelectSoundFont(const std::string& strPath);
    void UpdateControls();
    // Makes the chosen output the device's output unless it already is. False (the user has
    // been told why) when it cannot be opened.
    bool ApplyChoice();
    void EndTestChord();
    // Opens a new output on a worker thread while the window goes on (the old output plays on,
    // the window paints): a SoundFont may take seconds to load. The dialog takes no input
    // meanwhile.
    int OpenWhileWaiting(IMidiOutBackend& backend, std::string& strError);

    CMelvoraDoc& m_doc;
    MidiOutOptions m_original;            // the program's output when the dialog opened
    int m_nOriginalEntry = -1;            // the list entry of that output
    bool m_bSwitched = false;             // the dialog has switched the output
    bool m_bChordSounding = false;        // the test chord's notes are on
    bool m_bOpening = false;              // a new output is being opened (OpenWhileWaiting)
    std::vector<MidiOutEntry> m_aEntries; // what the output list shows, in order
    std::vector<MidiInEntry> m_aInputs;   // what the input list shows, in order
    int m_nOriginalInput = -1;            // the input list's entry when the dialog opened
    QTimer m_playingCheck;                // keeps the test button greyed while a song plays
    QTimer m_chordEnd;                    // ends the test chord
};
