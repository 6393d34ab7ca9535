// The dialogs of the song settings: clef pair, key signature and time signature of a measure,
// the tempo and the instrument of the song. Each holds the values it exchanges with its controls
// as int32 members; the commands preset them and read them back.
#pragma once

#include "ui/DialogTemplate.h"

#include <cstdint>

// Control ids.
enum : int {
    IDC_TIME_PROMPT = 117,
    IDC_TIME_LIST = 118,
    IDC_INSTRUMENT_GROUP = 145,
    IDC_INSTRUMENT_LIST = 146,
    IDC_OCTAVE_GROUP = 147,
    IDC_OCTAVE_NONE = 148,
    IDC_OCTAVE_UP = 149,
    IDC_OCTAVE_DOWN = 150,
    IDC_TEMPO_PROMPT = 151,
    IDC_TEMPO = 152,
    IDC_TEMPO_SPIN = 153,
    IDC_UPPER_CLEF_GROUP = 154,
    IDC_UPPER_TREBLE = 155,
    IDC_UPPER_BASS = 156,
    IDC_LOWER_CLEF_GROUP = 157,
    IDC_LOWER_TREBLE = 158,
    IDC_LOWER_BASS = 159,
    IDC_KEY_PROMPT = 160,
    IDC_KEY_LIST = 161,
};

// The clef of each staff: 0 treble, 1 bass, -1 none chosen.
class CClefDialog : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CClefDialog(QWidget* parent);
    int32_t m_nUpperClef = -1;
    int32_t m_nLowerClef = -1;

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
};

// One of the fifteen key signatures: 0 none, 1-7 sharps, 8-14 one to seven flats.
class CKeySignatureDialog : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CKeySignatureDialog(QWidget* parent);
    int32_t m_nKeyIndex = -1;

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
};

// The time signatures of the list, by index.
struct TimeSignatureEntry {
    int32_t beatUnit;
    int32_t beatCount;
};
inline constexpr int kTimeSignatureCount = 21;
extern const TimeSignatureEntry g_aTimeSignatures[kTimeSignatureCount];

// One of the 21 time signatures of g_aTimeSignatures.
class CTimeSignatureDialog : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CTimeSignatureDialog(QWidget* parent);
    int32_t m_nTimeIndex = -1;

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
};

// The tempo in quarter notes per minute; the arrows step it within 10..500 and wrap.
class CTempoDialog : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CTempoDialog(QWidget* parent);
    int32_t m_nBpm = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
};

// The General MIDI program (list index) and the octave shift (0 none, 1 up, 2 down).
class CInstrumentDialog : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CInstrumentDialog(QWidget* parent);
    int32_t m_nProgramIndex = -1;
    int32_t m_nOctaveIndex = -1;

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
};
