// libFuzzer target: the program's frame parser and the board's frame decoder on arbitrary bytes.
#include "boards/BoardFrame.h"
#include "machine/link/FrameParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The program's parser: every frame it passes on is within the limits, and a frame the board
// sends (never doubled) comes out exactly as sent.
void parseAsProgram(const uint8_t* data, size_t size)
{
    FrameParser parser;
    for (size_t i = 0; i < size; ++i) {
        const FrameStatus status = parser.feed(data[i]);
        check(parser.state() >= 0 && parser.state() <= 5);
        if (status == FrameStatus::Frame) {
            const Packet& packet = parser.packet();
            check(packet.length <= Packet::MAX_PAYLOAD);
            check(packet.length > 0 || packet.type == FrameCodec::LEGAL_EMPTY_TYPE);
            check(parser.state() == 0);
        }
    }

    if (size < 2)
        return;
    const uint16_t type = uint16_t(data[0] | data[1] << 8);
    const int length = int(size - 2 > size_t(Packet::MAX_PAYLOAD) ? Packet::MAX_PAYLOAD : size - 2);
    if (length == 0 && type != FrameCodec::LEGAL_EMPTY_TYPE)
        return;
    const std::vector<unsigned char> frame = encodeBoardFrame(type, data + 2, length);
    FrameParser fresh;
    int frames = 0;
    for (size_t i = 0; i < frame.size(); ++i)
        if (fresh.feed(frame[i]) == FrameStatus::Frame)
            ++frames;
    check(frames == 1);
    check(fresh.packet().type == type && fresh.packet().length == length);
    for (int i = 0; i < length; ++i)
        check(fresh.packet().payload[i] == data[2 + i]);
}

// The board's decoder: within the limits on any input, and a frame the program sends (escape
// bytes doubled after the first) comes out exactly as sent.
void decodeAsBoard(const uint8_t* data, size_t size)
{
    BoardFrameDecoder decoder;
    for (size_t i = 0; i < size; ++i)
        if (decoder.feed(data[i]))
            check(decoder.packet().payload.size() <= size_t(BoardFrameDecoder::MAX_PAYLOAD));

    if (size < 2)
        return;
    const int length = int(size - 2 > size_t(BoardFrameDecoder::MAX_PAYLOAD) ? BoardFrameDecoder::MAX_PAYLOAD : size - 2);
    std::vector<unsigned char> body = {data[0], data[1], uint8_t(length & 0xff), uint8_t(length >> 8)};
    body.insert(body.end(), data + 2, data + 2 + length);
    std::vector<unsigned char> wire = {0x1B};
    for (const unsigned char byte : body) {
        wire.push_back(byte);
        if (byte == 0x1B)
            wire.push_back(byte);
    }
    BoardFrameDecoder fresh;
    int packets = 0;
    for (const unsigned char byte : wire)
        if (fresh.feed(byte))
            ++packets;
    check(packets == 1);
    check(fresh.packet().type == uint16_t(data[0] | data[1] << 8));
    check(fresh.packet().payload == std::vector<unsigned char>(data + 2, data + 2 + length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parseAsProgram(data, size);
    decodeAsBoard(data, size);
    return 0;
}
