// The board's side of the frame codec.
#include "boards/BoardFrame.h"

namespace {
constexpr unsigned char ESCAPE = 0x1B;
}

void BoardFrameDecoder::begin()
{
    // The type is cleared and the payload emptied, so a zero-length frame completes with an empty
    // payload.
    m_state = TYPE_LOW;
    m_escapePending = false;
    m_packet.type = 0;
    m_packet.payload.clear();
}

bool BoardFrameDecoder::feed(unsigned char byte)
{
    // Between frames, every byte but the escape byte is discarded.
    if (m_state == HUNTING) {
        if (byte == ESCAPE)
            begin();
        return false;
    }
    // The byte before this one was an escape. A second 0x1B is one data byte. Any other byte drops
    // the frame in progress and becomes the first type byte of a new one.
    if (m_escapePending) {
        m_escapePending = false;
        if (byte != ESCAPE) {
            // The lone escape byte was the start of a new frame.
            begin();
        }
        return take(byte);
    }
    if (byte == ESCAPE) {
        m_escapePending = true;
        return false;
    }
    return take(byte);
}

bool BoardFrameDecoder::take(unsigned char byte)
{
    switch (m_state) {
    case HUNTING:
        return false;
    case TYPE_LOW:
        m_packet.type = byte;
        m_state = TYPE_HIGH;
        return false;
    case TYPE_HIGH:
        // The type is little-endian: bytes 0x34 then 0x12 give 0x1234.
        m_packet.type = uint16_t(m_packet.type | (byte << 8));
        m_state = LENGTH_LOW;
        return false;
    case LENGTH_LOW:
        m_length = byte;
        m_state = LENGTH_HIGH;
        return false;
    case LENGTH_HIGH:
        m_length |= byte << 8;
        // A length above MAX_PAYLOAD drops the frame without a packet, and the decoder goes back
        // to hunting.
        if (m_length > MAX_PAYLOAD) {
            m_state = HUNTING;
            return false;
        }
        // A zero length completes the packet at once.
        if (m_length == 0) {
            m_state = HUNTING;
            return true;
        }
        m_state = PAYLOAD;
        return false;
    case PAYLOAD:
        m_packet.payload.push_back(byte);
        // The packet completes on the byte that brings the payload up to the length: with length
        // 3, the third payload byte returns true.
        if (int(m_packet.payload.size()) < m_length)
            return false;
        m_state = HUNTING;
        return true;
    }
    return false;
}

std::vector<unsigned char> encodeBoardFrame(uint16_t type, const unsigned char* payload, int length)
{
    std::vector<unsigned char> frame;
    // The header takes 5 bytes: the escape byte, two for the type and two for the length.
    frame.reserve(5 + length);
    frame.push_back(ESCAPE);
    frame.push_back(uint8_t(type & 0xff));
    frame.push_back(uint8_t(type >> 8));
    frame.push_back(uint8_t(length & 0xff));
    frame.push_back(uint8_t(length >> 8));
    frame.insert(frame.end(), payload, payload + length);
    return frame;
}
