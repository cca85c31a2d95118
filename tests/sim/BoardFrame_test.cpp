// The board's side of the frame codec: un-doubling what the program sends, encoding its own.
#include "boards/BoardFrame.h"

#include <gtest/gtest.h>

namespace {

// Feeds the wire one byte at a time and keeps a packet each time feed reports a finished frame, so
// bytes that stop partway through a frame give no packet.
std::vector<BoardPacket> decode(const std::vector<unsigned char>& bytes)
{
    BoardFrameDecoder decoder;
    std::vector<BoardPacket> packets;
    for (const unsigned char byte : bytes)
        if (decoder.feed(byte))
            packets.push_back(decoder.packet());
    return packets;
}

// One wire capture and the (type, payload) pairs it should decode to, in the order they arrive;
// name labels the case in test output and test names.
struct DecodeCase {
    const char* name;
    std::vector<unsigned char> wire;
    std::vector<std::pair<uint16_t, std::vector<unsigned char>>> packets;
};

// The printer hook gtest looks up for the parameter type, so a failing case is shown by its name
// instead of a dump of its vectors.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class BoardDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BoardDecoding, YieldsThePacketsTheProgramSent)
{
    const auto packets = decode(GetParam().wire);
    ASSERT_EQ(packets.size(), GetParam().packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].type, GetParam().packets[i].first) << i;
        EXPECT_EQ(packets[i].payload, GetParam().packets[i].second) << i;
    }
}

// Frames read as escape, type low byte, type high byte, length low byte, length high byte, then
// payload: {0x1B, 0x80, 0x03, 0x00, 0x00} is type 0x0380 with no payload. After the opening
// escape, each 0x1B in the frame comes doubled. In tooLong the declared length 0xE9, 0x03 is 1001,
// and only the following frame decodes.
INSTANTIATE_TEST_SUITE_P(
    Wire, BoardDecoding,
    ::testing::Values(
        DecodeCase{"request", {0x1B, 0x80, 0x03, 0x00, 0x00}, {{0x0380, {}}}},
        DecodeCase{"doubledType", {0x1B, 0x1B, 0x1B, 0x03, 0x02, 0x00, 0x1B, 0x1B, 0x05}, {{0x031B, {0x1B, 0x05}}}},
        DecodeCase{"doubledLastByte", {0x1B, 0x90, 0x03, 0x01, 0x00, 0x1B, 0x1B}, {{0x0390, {0x1B}}}},
        DecodeCase{"noiseBefore", {0x00, 0xff, 0x1B, 0x90, 0x03, 0x01, 0x00, 0x07}, {{0x0390, {0x07}}}},
        // A lone escape inside a frame is the start of the next one.
        DecodeCase{"loneEscapeRestarts", {0x1B, 0x90, 0x03, 0x05, 0x00, 0x01, 0x1B, 0x91, 0x03, 0x01, 0x00, 0x02},
                   {{0x0391, {0x02}}}},
        DecodeCase{"tooLong", {0x1B, 0x90, 0x03, 0xE9, 0x03, 0x00, 0x1B, 0x91, 0x03, 0x00, 0x00},
                   {{0x0391, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The encoder uses the same layout but writes a 0x1B inside the frame once: type 0x031B goes out
// as 0x1B, 0x1B, 0x03, and the payload's 0x1B is not doubled either.
TEST(BoardFrame, TheBoardNeverDoublesWhatItSends)
{
    const unsigned char payload[] = {0x1B, 0x04};
    EXPECT_EQ(encodeBoardFrame(0x031B, payload, 2),
              (std::vector<unsigned char>{0x1B, 0x1B, 0x03, 0x02, 0x00, 0x1B, 0x04}));
    EXPECT_EQ(encodeBoardFrame(0x03C8, nullptr, 0), (std::vector<unsigned char>{0x1B, 0xC8, 0x03, 0x00, 0x00}));
}

}  // namespace
