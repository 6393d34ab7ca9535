// Writes 16-bit stereo PCM audio to a WAV file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CWavWriter {
public:
    CWavWriter() = default;
    ~CWavWriter();
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;

    // Creates (or replaces) the file. Returns 0, or 1 with strError set.
    int Open(const std::string& strPath, int nSampleRate, std::string& strError);
    // Appends interleaved stereo frames. Returns 0, or 1 on a write error.
    int Write(const int16_t* pFrames, uint32_t uFrameCount);
    // Completes the header with the final sizes and closes the file. Returns 0 or 1.
    int Close();
    bool IsOpen() const { return m_pFile != nullptr; }
    uint64_t FramesWritten() const { return m_uFrames; }

private:
    int WriteHeader();

    std::FILE* m_pFile = nullptr;
    int m_nSampleRate = 0;
    uint64_t m_uFrames = 0;
    bool m_bWriteError = false;
};
