// The receive side of the board frame codec.
#include "machine/link/FrameParser.h"

int FrameCodec::escapedSize(const unsigned char* data, int n)
{
    int size = n;
    // Each escape byte counts twice: {0x1B, 0x05} with n = 2 gives 3.
    for (int i = 0; i < n; ++i)
        if (data[i] == ESCAPE)
            ++size;
    return size;
}

FrameStatus FrameParser::feed(unsigned char byte)
{
    switch (m_state) {
    case HUNTING:
        // Bytes outside a frame are skipped until the next escape byte.
        if (byte == FrameCodec::ESCAPE)
            m_state = TYPE_LOW;
        return FrameStatus::NeedMore;
    case TYPE_LOW:
        m_type = byte;
        m_state = TYPE_HIGH;
        return FrameStatus::NeedMore;
    case TYPE_HIGH:
        // Little-endian: low byte 0xC8 then high byte 0x03 gives 200 + 3 * 256 = 968.
        m_type += byte * 256;
        m_packet.type = uint16_t(m_type);
        m_state = LENGTH_LOW;
        return FrameStatus::NeedMore;
    case LENGTH_LOW:
        m_length = byte;
        m_state = LENGTH_HIGH;
        return FrameStatus::NeedMore;
    case LENGTH_HIGH:
        m_length += byte * 256;
        m_packet.length = uint16_t(m_length);
        return endOfHeader();
    case PAYLOAD:
        // Stays in bounds because endOfHeader enters this state only for lengths up to
        // MAX_PAYLOAD.
        m_packet.payload[m_position++] = byte;
        if (m_position < m_length)
            return FrameStatus::NeedMore;
        m_state = HUNTING;
        return FrameStatus::Frame;
    }
    m_state = HUNTING;
    return FrameStatus::NeedMore;
}

FrameStatus FrameParser::endOfHeader()
{
    // Hunting is set first so both rejections drop the frame, while m_packet keeps its header for
    // the caller's log.
    m_state = HUNTING;
    if (m_length > Packet::MAX_PAYLOAD)
        return FrameStatus::BadLength;
    if (m_length == 0)
        return m_type == FrameCodec::LEGAL_EMPTY_TYPE ? FrameStatus::Frame : FrameStatus::BadEmpty;
    m_position = 0;
    m_state = PAYLOAD;
    return FrameStatus::NeedMore;
}
