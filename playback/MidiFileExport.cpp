#include "playback/MidiFileExport.h"

#include "playback/SongCompiler.h"
#include "song/ByteReader.h"

#include <algorithm>
#include <string>

namespace {

// The compiler writes variable-length quantities of up to five bytes.
constexpr int STREAM_VARLEN_BYTES = 5;

constexpr uint8_t HAND_CHANNEL_RIGHT = 0;
constexpr uint8_t HAND_CHANNEL_LEFT = 1;

class TrackWriter {
public:
    void Delta(uint32_t v) { WriteVarLen(v, m_bytes); }
    void Bytes(std::initializer_list<uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    // The set-tempo payload has 24 bits: a slower quarter note (a damaged tempo
    // below 8 beats per minute, halved) is held at the slowest tempo a file can carry.
    void Tempo(uint32_t delta, uint32_t uMicroseconds) {
        uMicroseconds = std::min<uint32_t>(uMicroseconds, 0xFFFFFF);
        Delta(delta);
        Bytes({0xFF, 0x51, 0x03, static_cast<uint8_t>(uMicroseconds >> 16),
               static_cast<uint8_t>(uMicroseconds >> 8), static_cast<uint8_t>(uMicroseconds)});
    }
    void Marker(uint32_t delta, const std::string& text) {
        Delta(delta);
        Bytes({0xFF, 0x06});
        Delta(static_cast<uint32_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> m_bytes;
};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v, int nBytes) {
    for (int i = nBytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

} // namespace

std::vector<uint8_t> BuildStandardMidiFile(std::span<const uint8_t> stream, int32_t nTempo,
                                           int32_t nProgram, int32_t nOctaveShift) {
    const uint32_t uQuarterMs = nTempo > 0 ? static_cast<uint32_t>(60000 / nTempo) : 500;
    const uint32_t uNormal = uQuarterMs * 1000;

    TrackWriter track;
    track.Tempo(0, uNormal);
    // The right hand plays on channel 1, the left hand on channel 2; each channel is named by
    // its hand, so that an import gives every note its hand back.
    for (uint8_t channel : {HAND_CHANNEL_RIGHT, HAND_CHANNEL_LEFT}) {
        track.Delta(0);
        track.Bytes({static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(nProgram & 0x7F)});
        track.Delta(0);
        track.Bytes({0xFF, 0x20, 0x01, channel});
        const std::string name = channel == HAND_CHANNEL_RIGHT ? "Right hand" : "Left hand";
        track.Delta(0);
        track.Bytes({0xFF, 0x04});
        track.Delta(static_cast<uint32_t>(name.size()));
        track.m_bytes.insert(track.m_bytes.end(), name.begin(), name.end());
    }
    uint8_t byHandChannel = HAND_CHANNEL_RIGHT; // of the key display record before each note

    CByteReader in(stream);
    uint32_t uPending = 0; // delta time of events left out, carried to the next one
    uint8_t byStatus = 0;
    bool bEnded = false;
    while (!in.AtEnd() && !bEnded) {
        uint32_t delta;
        uint8_t b;
        if (!in.VarLen(delta, STREAM_VARLEN_BYTES) || !in.Byte(b)) {
            break;
        }
        uPending += delta;
        if (b == 0xFF) {
            uint8_t type;
            uint32_t len;
            std::span<const uint8_t> data;
            if (!in.Byte(type) || !in.VarLen(len, STREAM_VARLEN_BYTES) || !in.Take(len, data)) {
                break;
            }
            if (type == 0x06 && len >= 2) {
                // Measure marker: a tag byte, then the number as a variable-length quantity.
                uint32_t uNumber = 0;
                for (size_t i = 1; i < data.size() && i < 6; ++i) {
                    uNumber = (uNumber << 7) | (data[i] & 0x7F);
                    if (!(data[i] & 0x80)) {
                        break;
                    }
                }
                track.Marker(uPending, "Measure " + std::to_string(uNumber));
                uPending = 0;
            } else if (type == 0x07 && len >= 1 && (data[0] == 0xA0 || data[0] == 0xA1)) {
                track.Tempo(uPending, data[0] == 0xA1 ? 2 * uNormal : uNormal);
                uPending = 0;
            } else if (type == 0x2F) {
                bEnded = true;
            }
            continue;
        }
        if (b == 0xF0) {
            uint32_t len;
            std::span<const uint8_t> data;
            if (!in.VarLen(len, STREAM_VARLEN_BYTES) || !in.Take(len, data)) {
                break;
            }
            // Key display records: tag, black, down, index, hand, finger.
            if (len == 6 && data[0] == KEY_RECORD_TAG) {
                byHandChannel = data[4] == 1 ? HAND_CHANNEL_LEFT : HAND_CHANNEL_RIGHT;
            }
            continue;
        }
        if (b & 0x80) {
            byStatus = b;
            if (!in.Byte(b)) {
                break;
            }
        }
        if (byStatus == 0) {
            break;
        }
        const uint8_t byData1 = b;
        const uint8_t byKind = byStatus & 0xF0;
        if (byKind == 0xC0 || byKind == 0xD0) {
            continue; // the program change of the file's start stands for the song's
        }
        uint8_t byData2;
        if (!in.Byte(byData2)) {
            break;
        }
        const int nKey = byData1 + 12 * nOctaveShift;
        if (nKey < 0 || nKey > 127) {
            continue;
        }
        track.Delta(uPending);
        uPending = 0;
        track.Bytes({static_cast<uint8_t>(byKind | byHandChannel), static_cast<uint8_t>(nKey),
                     static_cast<uint8_t>(byData2 & 0x7F)});
    }
    track.Delta(uPending);
    track.Bytes({0xFF, 0x2F, 0x00});

    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    PutBigEndian(file, 6, 4);
    PutBigEndian(file, 0, 2); // format 0
    PutBigEndian(file, 1, 2); // one track
    PutBigEndian(file, MIDI_FILE_DIVISION, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    PutBigEndian(file, static_cast<uint32_t>(track.m_bytes.size()), 4);
    file.insert(file.end(), track.m_bytes.begin(), track.m_bytes.end());
    return file;
}
