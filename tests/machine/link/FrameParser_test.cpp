// The receive parser of the board frame codec, byte by byte.
#include "machine/link/FrameParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Parsed {
    uint16_t type;
    std::vector<unsigned char> payload;
};

struct Outcome {
    std::vector<Parsed> frames;
    int badLength = 0;
    int badEmpty = 0;
};

// Feeds bytes one at a time and tallies each outcome; a finished frame's payload is copied out as
// soon as it is reported.
Outcome parse(const std::vector<unsigned char>& bytes)
{
    FrameParser parser;
    Outcome run;
    for (const unsigned char byte : bytes) {
        switch (parser.feed(byte)) {
        case FrameStatus::NeedMore:
            break;
        case FrameStatus::Frame: {
            const Packet& packet = parser.packet();
            run.frames.push_back({packet.type, {packet.payload, packet.payload + packet.length}});
            break;
        }
        case FrameStatus::BadLength:
            ++run.badLength;
            break;
        case FrameStatus::BadEmpty:
            ++run.badEmpty;
            break;
        }
    }
    return run;
}

std::vector<unsigned char> frameWithLength(int length, unsigned char fill)
{
    // Layout: escape 0x1B, type low byte then high byte, length low byte then high byte, then the
    // payload; length 1001 gives 0xE9, 0x03.
    std::vector<unsigned char> bytes = {0x1B, 0x81, 0x03, uint8_t(length & 0xff), uint8_t(length >> 8)};
    bytes.insert(bytes.end(), size_t(length), fill);
    return bytes;
}

TEST(FrameParser, BytesBeforeTheFirstEscapeAreIgnored)
{
    // The stray 0x81 is discarded too, even though it matches a type byte.
    const Outcome run = parse({0x00, 0xff, 0x81, 0x1B, 0x81, 0x03, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04});
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.frames[0].type, 0x0381);
    EXPECT_EQ(run.frames[0].payload, (std::vector<unsigned char>{1, 2, 3, 4}));
}

TEST(FrameParser, EscapeBytesInsideAFrameAreData)
{
    // Nothing is un-doubled: a 0x1B pair in the payload is two payload bytes, and a type whose
    // low byte is 0x1B is read as sent.
    const Outcome run = parse({0x1B, 0x1B, 0x03, 0x03, 0x00, 0x1B, 0x1B, 0x07});
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.frames[0].type, 0x031B);
    EXPECT_EQ(run.frames[0].payload, (std::vector<unsigned char>{0x1B, 0x1B, 0x07}));
}

TEST(FrameParser, LengthLimit)
{
    // 1000 is the largest payload accepted.
    Outcome run = parse(frameWithLength(1000, 0x55));
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.frames[0].payload.size(), 1000u);

    // 1001 drops the frame; the parser hunts through the dropped payload for the next escape.
    std::vector<unsigned char> bytes = frameWithLength(1001, 0x55);
    const std::vector<unsigned char> next = {0x1B, 0x90, 0x03, 0x01, 0x00, 0x42};
    bytes.insert(bytes.end(), next.begin(), next.end());
    run = parse(bytes);
    EXPECT_EQ(run.badLength, 1);
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.frames[0].type, 0x0390);
    EXPECT_EQ(run.frames[0].payload, (std::vector<unsigned char>{0x42}));
}

TEST(FrameParser, AnEscapeInADroppedPayloadStartsAFalseFrame)
{
    std::vector<unsigned char> bytes = {0x1B, 0x81, 0x03, 0xe9, 0x03};  // length 1001
    // From the escape on, the dropped bytes read as type 0x0322, length 1, payload 0x66.
    const std::vector<unsigned char> dropped = {0x00, 0x1B, 0x22, 0x03, 0x01, 0x00, 0x66};
    bytes.insert(bytes.end(), dropped.begin(), dropped.end());
    const Outcome run = parse(bytes);
    EXPECT_EQ(run.badLength, 1);
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.frames[0].type, 0x0322);
}

TEST(FrameParser, EmptyFramesPassOnlyForType968)
{
    // 0x03C8 is 968.
    Outcome run = parse({0x1B, 0xC8, 0x03, 0x00, 0x00});
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.frames[0].type, 0x03C8);
    EXPECT_TRUE(run.frames[0].payload.empty());

    // The empty frame of type 0x0380 is reported as BadEmpty, and the parser then finds the frame
    // that follows it.
    run = parse({0x1B, 0x80, 0x03, 0x00, 0x00, 0x1B, 0x81, 0x03, 0x01, 0x00, 0x09});
    EXPECT_EQ(run.badEmpty, 1);
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.frames[0].type, 0x0381);
}

TEST(FrameParser, AFrameSplitAnywhereIsTheSameFrame)
{
    // The parser keeps its state between bytes; there is no time-out inside a frame.
    FrameParser parser;
    const std::vector<unsigned char> bytes = {0x1B, 0x81, 0x03, 0x02, 0x00, 0xaa, 0xbb};
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        EXPECT_EQ(parser.feed(bytes[i]), FrameStatus::NeedMore) << i;
    EXPECT_EQ(parser.feed(bytes.back()), FrameStatus::Frame);
    // State 0 means the parser is hunting for an escape again.
    EXPECT_EQ(parser.state(), 0);
}

TEST(FrameCodec, EscapedSizeCountsEveryEscapeTwice)
{
    const unsigned char bytes[] = {0x01, 0x1B, 0x02, 0x1B, 0x1B};
    // Five bytes with three 0x1B give 5 + 3 = 8, one byte 0x01 gives 1, and a length of zero gives
    // 0.
    EXPECT_EQ(FrameCodec::escapedSize(bytes, 5), 8);
    EXPECT_EQ(FrameCodec::escapedSize(bytes, 1), 1);
    EXPECT_EQ(FrameCodec::escapedSize(bytes, 0), 0);
}

}  // namespace
