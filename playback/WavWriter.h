// Writes 16-bit stereo PCM audio to a WAV file.
//
// The header always describes audio that is on disk: it is refreshed about once a second of
// audio, after the audio before it has been written, so that a program that is killed leaves a
// playable file. A write error (a full disk, a file-size limit) ends the writing: the file is
// cut back to the last whole frame written and its header made to match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CWavWriter {
public:
    CWavWriter() = default;
    ~CWavWriter();
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;

    // Creates (or replaces) the file, or, when nFd is an open descriptor, writes to that file
    // (taken over: closed by Close). A symbolic link is written through; a read-only file
    // (by its mode, also for root) is refused and left as it is. Returns 0, or 1 with strError
    // set.
    int Open(const std::string& strPath, int nSampleRate, std::string& strError, int nFd = -1);
    // Appends interleaved stereo frames. Returns 0, or 1 on a write error (then and ever after:
    // nothing more is written).
    int Write(const int16_t* pFrames, uint32_t uFrameCount);
    // Writes what is buffered, completes the header with the final sizes and closes the file.
    // Returns 0, or 1 when any write failed.
    int Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool Failed() const { return m_bWriteError; }
    // The system's reason for the first write error.
    const std::string& Error() const { return m_strError; }
    uint64_t FramesWritten() const { return m_uFrames; }

private:
    int Flush();
    int WriteHeader(uint64_t uFrames);
    void Fail(int nErr);

    int m_fd = -1;
    int m_nSampleRate = 0;
    uint64_t m_uFrames = 0;         // frames accepted (on disk or buffered)
    uint64_t m_uFramesOnDisk = 0;   // frames written to the file
    uint64_t m_uFramesInHeader = 0; // frames the header on disk counts
    std::vector<uint8_t> m_aBuffer; // samples not yet written
    bool m_bWriteError = false;
    std::string m_strError;
};
