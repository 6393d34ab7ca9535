// Reading a byte buffer where every read checks the bytes left: the MIDI byte streams the
// song compiler writes, and Standard MIDI Files being imported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class CByteReader {
public:
    explicit CByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t Left() const { return m_bytes.size() - m_uPos; }
    bool AtEnd() const { return Left() == 0; }

    bool Byte(uint8_t& b) {
        if (AtEnd()) {
            return false;
        }
        b = m_bytes[m_uPos++];
        return true;
    }
    bool Peek(uint8_t& b) const {
        if (AtEnd()) {
            return false;
        }
        b = m_bytes[m_uPos];
        return true;
    }
    // An unsigned big-endian number of nBytes bytes (at most 4).
    bool BigEndian(uint32_t& v, int nBytes) {
        if (Left() < static_cast<size_t>(nBytes)) {
            return false;
        }
        v = 0;
        for (int i = 0; i < nBytes; ++i) {
            v = (v << 8) | m_bytes[m_uPos++];
        }
        return true;
    }
    // A variable-length quantity (seven bits a byte, the high bit set on all but the last) of
    // at most nMaxBytes bytes; false when the bytes end first or it runs longer.
    bool VarLen(uint32_t& v, int nMaxBytes) {
        v = 0;
        for (int i = 0; i < nMaxBytes; ++i) {
            uint8_t b;
            if (!Byte(b)) {
                return false;
            }
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                return true;
            }
        }
        return false;
    }
    // The next n bytes, without copying them.
    bool Take(size_t n, std::span<const uint8_t>& out) {
        if (n > Left()) {
            return false;
        }
        out = m_bytes.subspan(m_uPos, n);
        m_uPos += n;
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_uPos = 0;
};
