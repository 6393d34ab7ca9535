// WAV (RIFF, PCM 16-bit, 2 channels) writer.
#include "playback/WavWriter.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

void PutLe(std::vector<uint8_t>& aOut, uint32_t uValue, int nBytes) {
    for (int i = 0; i < nBytes; ++i)
        aOut.push_back(static_cast<uint8_t>(uValue >> (8 * i)));
}

constexpr uint32_t kChannels = 2;
constexpr uint32_t kBytesPerFrame = 2 * kChannels;
// RIFF sizes are 32-bit: the data chunk stops growing at this many frames.
constexpr uint64_t kMaxFrames = (0xFFFFFFFFull - 36) / kBytesPerFrame;

} // namespace

CWavWriter::~CWavWriter() {
    Close();
}

int CWavWriter::Open(const std::string& strPath, int nSampleRate, std::string& strError) {
    Close();
    m_pFile = std::fopen(strPath.c_str(), "wb");
    if (!m_pFile) {
        strError = std::strerror(errno);
        return 1;
    }
    m_nSampleRate = nSampleRate;
    m_uFrames = 0;
    m_bWriteError = false;
    if (WriteHeader() != 0) {
        strError = std::strerror(errno);
        std::fclose(m_pFile);
        m_pFile = nullptr;
        return 1;
    }
    return 0;
}

int CWavWriter::WriteHeader() {
    const uint32_t uDataBytes = static_cast<uint32_t>(m_uFrames * kBytesPerFrame);
    std::vector<uint8_t> aHeader;
    aHeader.reserve(44);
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
    if (std::fseek(m_pFile, 0, SEEK_SET) != 0)
        return 1;
    if (std::fwrite(aHeader.data(), 1, aHeader.size(), m_pFile) != aHeader.size())
        return 1;
    return std::fseek(m_pFile, 0, SEEK_END) != 0 ? 1 : 0;
}

int CWavWriter::Write(const int16_t* pFrames, uint32_t uFrameCount) {
    if (!m_pFile)
        return 1;
    if (m_uFrames + uFrameCount > kMaxFrames)
        uFrameCount = static_cast<uint32_t>(kMaxFrames - m_uFrames);
    // Samples are written little-endian whatever the machine.
    std::vector<uint8_t> aBytes;
    aBytes.reserve(size_t{uFrameCount} * kBytesPerFrame);
    for (uint32_t i = 0; i < uFrameCount * kChannels; ++i)
        PutLe(aBytes, static_cast<uint16_t>(pFrames[i]), 2);
    if (std::fwrite(aBytes.data(), 1, aBytes.size(), m_pFile) != aBytes.size()) {
        m_bWriteError = true;
        return 1;
    }
    m_uFrames += uFrameCount;
    return 0;
}

int CWavWriter::Close() {
    if (!m_pFile)
        return 0;
    int nResult = m_bWriteError ? 1 : 0;
    if (WriteHeader() != 0)
        nResult = 1;
    if (std::fclose(m_pFile) != 0)
        nResult = 1;
    m_pFile = nullptr;
    return nResult;
}
