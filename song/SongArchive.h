// Little-endian binary archive for song files: fixed-width integers and the
// length-prefixed string of the original program's file archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Appends fields to a growing byte buffer. Wider values are cut to the field width.
class CArchiveWriter {
public:
    void WriteInt8(int32_t v) { m_aBytes.push_back(static_cast<uint8_t>(v)); }
    void WriteUInt8(uint32_t v) { m_aBytes.push_back(static_cast<uint8_t>(v)); }
    void WriteInt16(int32_t v);
    void WriteUInt16(uint32_t v) { WriteInt16(static_cast<int32_t>(v)); }
    void WriteInt32(int32_t v);
    void WriteUInt32(uint32_t v) { WriteInt32(static_cast<int32_t>(v)); }
    // Length byte below 255; else 0xFF + uint16 below 0xFFFF; else 0xFF 0xFFFF + uint32.
    void WriteString(std::string_view s);
    void WriteBytes(std::span<const uint8_t> bytes);

    const std::vector<uint8_t>& Bytes() const { return m_aBytes; }
    std::vector<uint8_t>& Bytes() { return m_aBytes; }

private:
    std::vector<uint8_t> m_aBytes;
};

// Reads fields from a byte span. A read past the end sets the failed state and
// yields 0; once failed, every further read yields 0, so a caller can read a
// whole record and test Failed() once.
class CArchiveReader {
public:
    explicit CArchiveReader(std::span<const uint8_t> bytes) : m_aBytes(bytes) {}

    int32_t ReadInt8();   // sign-extended
    uint32_t ReadUInt8(); // raw byte
    int32_t ReadInt16();  // sign-extended
    uint32_t ReadUInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    void Skip(size_t n);
    // The string's length is checked against the bytes left before anything is copied.
    std::string ReadString();

    bool Failed() const { return m_bFailed; }
    size_t Position() const { return m_uPos; }
    size_t Remaining() const { return m_aBytes.size() - m_uPos; }
    bool AtEnd() const { return m_uPos == m_aBytes.size(); }

private:
    const uint8_t* Take(size_t n);

    std::span<const uint8_t> m_aBytes;
    size_t m_uPos = 0;
    bool m_bFailed = false;
};
