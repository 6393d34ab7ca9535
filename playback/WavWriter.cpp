// WAV (RIFF, PCM 16-bit, 2 channels) writer.
#include "playback/WavWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void PutLe(std::vector<uint8_t>& aOut, uint32_t uValue, int nBytes) {
    for (int i = 0; i < nBytes; ++i)
        aOut.push_back(static_cast<uint8_t>(uValue >> (8 * i)));
}

constexpr uint32_t kChannels = 2;
constexpr uint32_t kBytesPerFrame = 2 * kChannels;
constexpr uint32_t kHeaderBytes = 44;
// RIFF sizes are 32-bit: the data chunk stops growing at this many frames.
constexpr uint64_t kMaxFrames = (0xFFFFFFFFull - 36) / kBytesPerFrame;
// Samples are written in blocks of this size.
constexpr size_t kBufferBytes = 32 * 1024;

} // namespace

CWavWriter::~CWavWriter() {
    Close();
}

int CWavWriter::Open(const std::string& strPath, int nSampleRate, std::string& strError, int nFd) {
    Close();
    if (nFd < 0) {
        // As a song is saved: a symbolic link is written through (open follows it), and a file
        // without write permission, or without any write bit (which holds for root too), is
        // refused and left as it is.
        struct stat st {};
        if (::stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            (::access(strPath.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)) {
            strError = std::strerror(EACCES);
            return 1;
        }
    }
    m_fd = nFd >= 0 ? nFd : ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        strError = std::strerror(errno);
        return 1;
    }
    m_nSampleRate = nSampleRate;
    m_uFrames = m_uFramesOnDisk = m_uFramesInHeader = 0;
    m_aBuffer.clear();
    m_aBuffer.reserve(kBufferBytes);
    m_bWriteError = false;
    m_strError.clear();
    if (::ftruncate(m_fd, 0) != 0 || WriteHeader(0) != 0) {
        strError = std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return 1;
    }
    return 0;
}

int CWavWriter::WriteHeader(uint64_t uFrames) {
    const uint32_t uDataBytes = static_cast<uint32_t>(uFrames * kBytesPerFrame);
    std::vector<uint8_t> aHeader;
    aHeader.reserve(kHeaderBytes);
    aHeader.insert(aHeader.end(), {'R', 'I', 'F', 'F'});
    PutLe(aHeader, 36 + uDataBytes, 4);
    aHeader.insert(aHeader.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(aHeader, 16, 4);                                                    // fmt chunk size
    PutLe(aHeader, 1, 2);                                                     // PCM
    PutLe(aHeader, kChannels, 2);                                             // channels
    PutLe(aHeader, static_cast<uint32_t>(m_nSampleRate), 4);                  // sample rate
    PutLe(aHeader, static_cast<uint32_t>(m_nSampleRate) * kBytesPerFrame, 4); // byte rate
    PutLe(aHeader, kBytesPerFrame, 2);                                        // block align
    PutLe(aHeader, 16, 2);                                                    // bits per sample
    aHeader.insert(aHeader.end(), {'d', 'a', 't', 'a'});
    PutLe(aHeader, uDataBytes, 4);
    ssize_t n;
    do {
        n = ::pwrite(m_fd, aHeader.data(), aHeader.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(aHeader.size())) {
        if (n >= 0)
            errno = EIO;
        return 1;
    }
    m_uFramesInHeader = uFrames;
    return 0;
}

void CWavWriter::Fail(int nErr) {
    if (!m_bWriteError)
        m_strError = std::strerror(nErr);
    m_bWriteError = true;
    m_aBuffer.clear();
    // Cut a partly written frame off and let the header count what is there.
    ::ftruncate(m_fd, static_cast<off_t>(kHeaderBytes + m_uFramesOnDisk * kBytesPerFrame));
    WriteHeader(m_uFramesOnDisk);
}

int CWavWriter::Flush() {
    size_t uDone = 0;
    while (uDone < m_aBuffer.size()) {
        const off_t nAt = static_cast<off_t>(kHeaderBytes + m_uFramesOnDisk * kBytesPerFrame);
        const ssize_t n = ::pwrite(m_fd, m_aBuffer.data() + uDone, m_aBuffer.size() - uDone,
                                   nAt + static_cast<off_t>(uDone));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : EIO);
            return 1;
        }
        uDone += static_cast<size_t>(n);
        // Whole frames only count as written.
        const size_t uWhole = uDone - uDone % kBytesPerFrame;
        m_uFramesOnDisk += uWhole / kBytesPerFrame;
        m_aBuffer.erase(m_aBuffer.begin(), m_aBuffer.begin() + static_cast<long>(uWhole));
        uDone -= uWhole;
    }
    // About once a second of audio, the header catches up with the audio before it.
    if (m_uFramesOnDisk - m_uFramesInHeader >= static_cast<uint64_t>(m_nSampleRate) &&
        WriteHeader(m_uFramesOnDisk) != 0) {
        Fail(errno);
        return 1;
    }
    return 0;
}

int CWavWriter::Write(const int16_t* pFrames, uint32_t uFrameCount) {
    if (m_fd < 0 || m_bWriteError)
        return 1;
    if (m_uFrames + uFrameCount > kMaxFrames)
        uFrameCount = static_cast<uint32_t>(kMaxFrames - m_uFrames);
    // Samples are written little-endian whatever the machine.
    for (uint32_t i = 0; i < uFrameCount * kChannels; ++i) {
        PutLe(m_aBuffer, static_cast<uint16_t>(pFrames[i]), 2);
        if (m_aBuffer.size() >= kBufferBytes && Flush() != 0)
            return 1;
    }
    m_uFrames += uFrameCount;
    return 0;
}

int CWavWriter::Close() {
    if (m_fd < 0)
        return 0;
    if (!m_bWriteError)
        Flush();
    if (!m_bWriteError && WriteHeader(m_uFramesOnDisk) != 0)
        Fail(errno);
    int nResult = m_bWriteError ? 1 : 0;
    if (::close(m_fd) != 0)
        nResult = 1;
    m_fd = -1;
    return nResult;
}
