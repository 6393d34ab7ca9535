/*
 * Reads and writes the little-endian fields of a song archive. The writer appends to its own byte
 * vector, and the reader walks a borrowed span through Take. Take is the only place that checks
 * bounds, and once a read fails it stays failed, so every later read returns 0 or an empty string.
 */
#include "song/SongArchive.h"

void CArchiveWriter::WriteInt16(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    m_aBytes.push_back(static_cast<uint8_t>(u));
    m_aBytes.push_back(static_cast<uint8_t>(u >> 8));
}

void CArchiveWriter::WriteInt32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                          static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    m_aBytes.insert(m_aBytes.end(), b, b + 4);
}

void CArchiveWriter::WriteString(std::string_view s) {
    const size_t n = s.size();
    // A length of exactly 255 does not fit the one-byte form, so it is written as 0xFF then
    // 0x00FF. A length of 300 is written as 0xFF then 0x2C 0x01.
    if (n < 0xFF) {
        WriteUInt8(static_cast<uint32_t>(n));
    } else if (n < 0xFFFF) {
        WriteUInt8(0xFF);
        WriteUInt16(static_cast<uint32_t>(n));
    } else {
        WriteUInt8(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<uint32_t>(n));
    }
    m_aBytes.insert(m_aBytes.end(), s.begin(), s.end());
}

void CArchiveWriter::WriteBytes(std::span<const uint8_t> bytes) {
    m_aBytes.insert(m_aBytes.end(), bytes.begin(), bytes.end());
}

const uint8_t* CArchiveReader::Take(size_t n) {
    // Comparing n with Remaining(), rather than adding n to m_uPos, cannot overflow. A failed
    // reader refuses even reads that would fit.
    if (m_bFailed || n > Remaining()) {
        m_bFailed = true;
        return nullptr;
    }
    const uint8_t* p = m_aBytes.data() + m_uPos;
    m_uPos += n;
    return p;
}

uint32_t CArchiveReader::ReadUInt8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

int32_t CArchiveReader::ReadInt8() {
    return static_cast<int8_t>(ReadUInt8());
}

uint32_t CArchiveReader::ReadUInt16() {
    const uint8_t* p = Take(2);
    // The low byte comes first. Bytes 0x34 0x12 give 0x1234.
    return p ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : 0;
}

int32_t CArchiveReader::ReadInt16() {
    return static_cast<int16_t>(ReadUInt16());
}

uint32_t CArchiveReader::ReadUInt32() {
    const uint8_t* p = Take(4);
    if (!p) {
        return 0;
    }
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t CArchiveReader::ReadInt32() {
    return static_cast<int32_t>(ReadUInt32());
}

void CArchiveReader::Skip(size_t n) {
    Take(n);
}

std::string CArchiveReader::ReadString() {
    size_t n = ReadUInt8();
    // A length of 0xFF only announces the wider field that follows, matching the writer's escapes.
    if (n == 0xFF) {
        n = ReadUInt16();
        if (n == 0xFFFF) {
            n = ReadUInt32();
        }
    }
    // If the length prefix itself ran past the end, n is 0 and the reader has failed, so an empty
    // string comes back.
    const uint8_t* p = Take(n);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}
