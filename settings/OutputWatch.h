// Watches the sound output while a song plays. When the output goes away under the song (the
// sound server stops, the digital piano is unplugged), the song stops, the output is closed so
// that nothing more is sent into it, and the user is told why and offered another output.
// It also tells, once, when the audio file the synthesizer records into (--audio-file) could
// not be written any more, playing or not.
// It looks from the UI thread once a second: the sequencer's thread is never held up by it.
#pragma once

#include <QObject>
#include <QTimer>

class CMelvoraDoc;
class QWidget;

class COutputWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;

    // Watches the document's output; messages are owned by pWindow (also the watch's parent).
    COutputWatch(QWidget* pWindow, CMelvoraDoc& doc);

    // Looks once. True when the output had gone (the song has been stopped and the user told).
    bool Check();
    // Looks once at the audio file. True when its writing had failed (the user has been told).
    bool CheckAudioFile();

private:
    QWidget* m_pWindow;
    CMelvoraDoc& m_doc;
    QTimer m_timer;
};
