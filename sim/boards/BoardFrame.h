// The board's side of the frame codec: decodes the program's frames and encodes the board's own.
#pragma once

#include <cstdint>
#include <vector>

// One packet as a board sees it.
struct BoardPacket {
    uint16_t type = 0;
    std::vector<unsigned char> payload;
};

// Decodes the frames the program sends. The program doubles every 0x1B after a frame's escape
// byte, so a doubled pair is one data byte, and a lone 0x1B followed by any other byte starts a
// new frame (the one in progress is dropped). Empty frames are packets; lengths above 1000 are
// dropped. Pure: no I/O, no Qt.
class BoardFrameDecoder {
public:
    static constexpr int MAX_PAYLOAD = 1000;

    // Takes one byte; true when it completed a packet, which then lies in packet().
    bool feed(unsigned char byte);
    const BoardPacket& packet() const { return m_packet; }

private:
    enum State { HUNTING, TYPE_LOW, TYPE_HIGH, LENGTH_LOW, LENGTH_HIGH, PAYLOAD };

    void begin();
    bool take(unsigned char byte);

    State m_state = HUNTING;
    bool m_escapePending = false;
    int m_length = 0;
    BoardPacket m_packet;
};

// A frame as a board sends it: escape byte, type and length little-endian, payload; nothing is
// doubled.
std::vector<unsigned char> encodeBoardFrame(uint16_t type, const unsigned char* payload, int length);
