// The receive side of the board frame codec: turns the byte stream from a board into packets.
#pragma once

#include "machine/link/Packet.h"

#include <cstdint>

namespace FrameCodec {
// The byte that starts every frame.
constexpr unsigned char ESCAPE = 0x1B;
// The only packet type whose empty frames are passed on.
constexpr uint16_t LEGAL_EMPTY_TYPE = 968;

// The number of bytes `n` bytes take on the wire once every escape byte among them is doubled.
int escapedSize(const unsigned char* data, int n);
}  // namespace FrameCodec

// What one received byte did to the frame being parsed.
enum class FrameStatus {
    NeedMore,      // the byte was taken; no frame is complete
    Frame,         // a frame is complete and lies in packet()
    BadLength,     // the header gave a length above the maximum: the frame is dropped
    BadEmpty,      // an empty frame of a type other than LEGAL_EMPTY_TYPE: the frame is dropped
};

// Parses the frames a board sends: escape byte, type and length (little-endian), payload.
// Pure: no I/O, no Qt. Boards never double escape bytes, so none is undone here; once a frame
// has begun every byte is frame data.
class FrameParser {
public:
    // Takes one received byte.
    FrameStatus feed(unsigned char byte);
    // Back to hunting for the next escape byte.
    void reset() { m_state = HUNTING; }

    // The last complete frame (after Frame) or the header of the dropped one (after a Bad status).
    const Packet& packet() const { return m_packet; }
    int state() const { return m_state; }

private:
    enum State { HUNTING, TYPE_LOW, TYPE_HIGH, LENGTH_LOW, LENGTH_HIGH, PAYLOAD };

    FrameStatus endOfHeader();

    int m_state = HUNTING;
    int m_type = 0;
    int m_length = 0;
    int m_position = 0;
    Packet m_packet{};
};
