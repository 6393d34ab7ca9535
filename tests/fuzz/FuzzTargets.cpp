/*
 * Runs fuzz inputs through the program's readers, song files, compiler, MIDI export and sequencer,
 * and aborts through Require when a rule of the program fails. The two score targets read a score
 * and pass it to FuzzImportedScore. That function builds a song from the score, checks its pitches
 * and compile bounds, saves it, reopens it and then sends the saved bytes through FuzzSongFile.
 * FuzzSongFile and FuzzSequencerStream both play through a VirtualPlayer, whose timer ticks are
 * driven by hand.
 */
#include "FuzzTargets.h"

#include "import/MidiFileReader.h"
#include "import/MusicXmlReader.h"
#include "import/ScoreImport.h"
#include "playback/MidiFileExport.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "playback/Transport.h"
#include "song/NoteRules.h"
#include "song/SongArchive.h"
#include "song/SongFile.h"
#include "song/SongModel.h"

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Ends the run with a message when a rule of the program does not hold.
void Require(bool bHolds, const char* pszRule) {
    // The message goes to stderr before the abort, so the fuzzer's crash report names the rule
    // that failed.
    if (!bHolds) {
        std::fprintf(stderr, "fuzz: rule broken: %s\n", pszRule);
        std::abort();
    }
}

// A sequencer on a virtual clock, playing into a recorder.
struct VirtualPlayer {
    CSequencer seq;
    CTransport transport{seq};
    std::shared_ptr<CMidiRecording> pRec = std::make_shared<CMidiRecording>();
    int nOwner = 0;

    VirtualPlayer() {
        // The recorder's clock always reads 0, so recorded times carry nothing; only the count and
        // content of messages matter here.
        pRec->m_fnClock = [] { return int64_t{0}; };
        pRec->Reserve(4096);
        seq.m_pMidiOut->m_fnCreateBackend = MakeRecorderFactory(pRec);
        seq.m_pMidiOut->m_hOwnerWnd = &nOwner;
        seq.m_pMidiOut->Open();
        seq.SetExternalClock(true);
    }
    // Runs up to nMs timer ticks while the sequencer runs.
    void Run(int nMs) {
        for (int i = 0; i < nMs && seq.IsRunning(); ++i)
            seq.RunTimerTick();
        // Once more than 4096 short messages have been recorded, the recording is emptied, so long
        // or repeated runs keep its size bounded.
        if (pRec->Count(RecordedMidiEvent::Kind::Short) > 4096)
            pRec->Clear();
    }
};

// A score read by one of the readers, built into a song and checked.
void FuzzImportedScore(ImportError error, ImportScore& score) {
    if (error.nCode != IMPORT_OK) {
        Require(!ImportErrorText(error).empty(), "a refused import has a message");
        return;
    }
    // Only pitches 0 to 127 are marked, so an imported note whose pitch was out of range in the
    // score fails the rule below.
    std::bitset<128> scorePitches;
    for (const ScoreNote& note : score.notes) {
        if (note.pitch >= 0 && note.pitch < 128)
            scorePitches.set(static_cast<size_t>(note.pitch));
    }
    CSong song;
    ImportSummary summary;
    // A score the builder refuses is not a fault; there is nothing further to check.
    if (BuildSongFromScore(score, song, summary).nCode != IMPORT_OK)
        return;
    for (MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
        // Pitches are derived per measure before the notes' pitch fields are read.
        DerivePitches(song, m);
        for (const NoteRec* n = m->firstNote; n; n = n->next)
            Require(n->pitch >= 0 && n->pitch < 128 && scorePitches[static_cast<size_t>(n->pitch)],
                    "an imported note sounds a pitch of the score");
    }
    Require(SongWithinCompileBounds(song), "an imported song may be compiled");

    CArchiveWriter ar;
    WriteSongFile(ar, song);
    CSong again;
    Require(ReadSongFile(ar.Bytes(), again) == SongReadResult::Ok, "an imported song opens again");
    // The saved bytes also go through every song-file check.
    FuzzSongFile(ar.Bytes());
}

} // namespace

void FuzzSongFile(std::span<const uint8_t> data) {
    CSong song;
    if (ReadSongFile(data, song) != SongReadResult::Ok)
        return;
    // Sums each note's most possible key events, giving an upper bound that both the read limit
    // and the compiled event count are checked against.
    int64_t nBound = 0;
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next)
        for (const NoteRec* n = m->firstNote; n; n = n->next)
            nBound += MaxKeyEventsOf(*n);
    Require(nBound <= MAX_SONG_KEY_EVENTS, "a song read holds no more than it may compile to");

    // Written back, the song reads again and writes the same bytes.
    CArchiveWriter first;
    WriteSongFile(first, song);
    {
        CSong again;
        Require(ReadSongFile(first.Bytes(), again) == SongReadResult::Ok, "a written song reads");
        CArchiveWriter second;
        WriteSongFile(second, again);
        // The first write comes from the song as read and the second from its copy read back, so
        // equal bytes mean writing is stable after one round trip.
        Require(first.Bytes() == second.Bytes(), "a song read back writes the same bytes");
    }

    RenumberNotes(song);
    Require(static_cast<int64_t>(BuildPlayEvents(song).size()) <= nBound,
            "a song compiles to no more key events than its bound");
    const std::vector<uint8_t> stream = CompileStream(song);
    // The exported file is thrown away; only that export completes matters.
    BuildStandardMidiFile(stream, song.m_nTempo, song.m_nProgram, song.m_nOctaveShift);

    VirtualPlayer player;
    player.seq.m_nTempo = song.m_nTempo;
    player.transport.m_nOctaveShift = song.m_nOctaveShift;
    Compile(song, player.seq);
    player.seq.RewindAll();
    // 20000 ticks bound the play time, however long the song.
    if (player.seq.Start() == 0)
        player.Run(20000);
    player.seq.Stop();
}

void FuzzSequencerStream(std::span<const uint8_t> data) {
    if (data.size() < 6)
        return;
    VirtualPlayer player;
    CSequencer& seq = player.seq;
    // Control bytes: tempo, octave shift, range first and last, seek measure, split point.
    seq.m_nTempo = 1 + data[0] * 4;
    player.transport.m_nOctaveShift = static_cast<int>(data[1] % 3) - 1;
    const int nFirst = data[2] % 8, nLast = data[3] % 8, nSeek = data[4] % 8;
    const std::span<const uint8_t> streams = data.subspan(6);
    // An odd data[5] splits the streams, e.g. 100 bytes with 129 give 100*129/256 = 50; an even
    // one keeps them whole as one track.
    const size_t uSplit = data[5] % 2 ? streams.size() * data[5] / 256 : streams.size();
    for (const std::span<const uint8_t> part : {streams.first(uSplit), streams.subspan(uSplit)}) {
        // An empty part adds no track.
        if (part.empty())
            continue;
        AddStreamTrack(seq, std::vector<uint8_t>(part.begin(), part.end()));
    }
    if (seq.Start() == 0)
        player.Run(3000);
    seq.Stop();
    // Stopped, sought and started again; range play runs only when SetRange accepts the measures.
    seq.SeekAllToMeasure(nSeek);
    if (seq.Start() == 0)
        player.Run(2000);
    seq.Stop();
    if (seq.SetRange(nFirst, nLast) == 0 && seq.Start() == 0)
        player.Run(3000);
    seq.Stop();
}

void FuzzMusicXml(std::span<const uint8_t> data) {
    ImportScore score;
    // An archive goes to the archive reader; anything else is read as a plain document.
    const ImportError error = DetectScoreKind(data, "") == ScoreKind::MusicXmlArchive
                                  ? ReadMusicXmlArchive(data, score)
                                  : ReadMusicXml(data, score);
    FuzzImportedScore(error, score);
}

void FuzzMidiFile(std::span<const uint8_t> data) {
    ImportScore score;
    const ImportError error = ReadMidiFile(data, score);
    FuzzImportedScore(error, score);
}
