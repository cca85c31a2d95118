// Motion chip command frames, reply parsing, batches, sequences and unit conversion.
#include "machine/motor/motorpmd/PmdBatchCommand.h"
#include "machine/motor/motorpmd/PmdCmdSequence.h"
#include "machine/motor/motorpmd/PmdCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each value is truncated to one char, so 0xFF and -1 give the same byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(char(value));
    return result;
}

}  // namespace

TEST(PmdCommand, FramesAndChecksumsByteForByte)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<PmdCommand>()> make;
        QByteArray frame;
    } cases[] = {
        {"velocity 1 rev/s", [] { return std::make_unique<PmdSetVelocity>(1.0f); },
         bytes({0x00, 0xFD, 0x00, 0x11, 0x00, 0x00, 0x1A, 0xD8})},
        {"motor bias -2", [] { auto c = std::make_unique<PmdSetMotorBias>(); c->set(-2); return c; },
         bytes({0x00, 0xF4, 0x00, 0x0F, 0xFF, 0xFE})},
        {"reset event status 0xFFFF", [] { return std::make_unique<PmdResetEventStatus>(0xFFFF); },
         bytes({0x00, 0xCC, 0x00, 0x34, 0x00, 0x00})},
        {"reset event status 0", [] { return std::make_unique<PmdResetEventStatus>(0); },
         bytes({0x00, 0xCE, 0x00, 0x34, 0xFF, 0xFF})},
        {"stop mode smooth", [] { return std::make_unique<PmdSetStopMode>(false); },
         bytes({0x00, 0x2E, 0x00, 0xD0, 0x00, 0x02})},
        {"operating mode on", [] { return std::make_unique<PmdSetOperatingMode>(true); },
         bytes({0x00, 0x64, 0x00, 0x65, 0x00, 0x37})},
        {"operating mode off", [] { return std::make_unique<PmdSetOperatingMode>(false); },
         bytes({0x00, 0x66, 0x00, 0x65, 0x00, 0x35})},
        {"profile mode velocity", [] { return std::make_unique<PmdSetProfileMode>(true); },
         bytes({0x00, 0x5F, 0x00, 0xA0, 0x00, 0x01})},
        {"acceleration 8.526667", [] { return std::make_unique<PmdSetAcceleration>(8.526667f); },
         bytes({0x00, 0x6D, 0x00, 0x90, 0x00, 0x00, 0x00, 0x03})},
        {"deceleration 17.053333", [] { return std::make_unique<PmdSetDeceleration>(17.053333f); },
         bytes({0x00, 0x69, 0x00, 0x91, 0x00, 0x00, 0x00, 0x06})},
        {"position loop kd 2000", [] { return std::make_unique<PmdSetPositionLoop>(3, 2000); },
         bytes({0x00, 0xBF, 0x00, 0x67, 0x00, 0x03, 0x00, 0x00, 0x07, 0xD0})},
        {"position -2", [] { return std::make_unique<PmdSetPosition>(-2); },
         bytes({0x00, 0xF5, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFE})},
        {"error limit 1,000,000", [] { return std::make_unique<PmdSetPositionErrorLimit>(1000000); },
         bytes({0x00, 0xD8, 0x00, 0x97, 0x00, 0x0F, 0x42, 0x40})},
        {"get actual position", [] { return std::make_unique<PmdGetActualPosition>(); },
         bytes({0x00, 0xC9, 0x00, 0x37})},
        {"get time", [] { return std::make_unique<PmdGetTime>(); }, bytes({0x00, 0xC2, 0x00, 0x3E})},
        {"update", [] { return std::make_unique<PmdUpdate>(); }, bytes({0x00, 0xE6, 0x00, 0x1A})},
        {"raw 6 bytes", [] { return std::make_unique<PmdCmd6Byte>(0xD6, 0, 1, 0, 0, 0, 0); },
         bytes({0x00, 0x29, 0x00, 0xD6, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00})},
    };
    // Each command is built fresh and composed for "MC58". Comparing spaced hex makes a mismatch
    // print byte by byte. Frames have a 4-byte header plus 0, 2, 4 or 6 data bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<PmdCommand> command = c.make();
        const QByteArray frame = command->compose("MC58");
        EXPECT_EQ(frame.toHex(' '), c.frame.toHex(' '));
    }
}

TEST(PmdCommand, SettersRewriteTheDataInPlace)
{
    PmdSetVelocity velocity(1.0f);
    velocity.set(0.5f);
    // set(0.5) rewrites the same data word that PmdUnits::velocity(0.5) gives, 3436.
    EXPECT_EQ(velocity.compose("MC58").mid(4).toHex(), QByteArray("00000d6c"));  // 3436
    PmdSetAcceleration acceleration;
    acceleration.set(0.0f, 83.333336f, 9.77f);  // (to - from) / seconds = 8.53 rev/s^2
    // The data matches what constructing with 8.526667 gives, so set and the constructor agree.
    EXPECT_EQ(acceleration.compose("MC58").mid(4).toHex(), QByteArray("00000003"));
    PmdSetDeceleration deceleration;
    deceleration.set(183.33333f, 0.0f, 10.75f);  // (from - to) / seconds = 17.05 rev/s^2
    EXPECT_EQ(deceleration.compose("MC58").mid(4).toHex(), QByteArray("00000006"));
    // bytes() returns the composed frame: 4 header bytes plus 4 data bytes.
    EXPECT_EQ(velocity.bytes().size(), 8);
}

TEST(PmdUnits, ConversionTable)
{
    // One rev/s is 6872 units and half of that is 3436. 5000.0f / 60 is 5000 rpm given in rev/s.
    EXPECT_EQ(PmdUnits::velocity(1.0f), 6872);
    EXPECT_EQ(PmdUnits::velocity(0.5f), 3436);
    EXPECT_EQ(PmdUnits::velocity(5000.0f / 60), 572662);
    EXPECT_EQ(PmdUnits::velocity(-1.0f), -6871);  // truncation toward zero after + 0.5
    EXPECT_EQ(PmdUnits::acceleration(8.526667f), 3);
    EXPECT_EQ(PmdUnits::acceleration(17.053333f), 6);
    // Small accelerations round to 0 units: 1 rev/s² gives 0, while 8.526667 gives 3.
    EXPECT_EQ(PmdUnits::acceleration(1.0f), 0);
    EXPECT_NEAR(PmdUnits::revPerSecond(6872), 1.0f, 1e-4);
    // A ramp of no time is no figure at all: held in the word instead of an undefined conversion.
    EXPECT_EQ(PmdUnits::acceleration(1.0f / 0.0f), 2147483647);
}

TEST(PmdCommand, ParsesRepliesOfEachLength)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<PmdCommand>()> make;
        QByteArray reply;
        int32_t value;
    } cases[] = {
        {"4 bytes -2", [] { return std::make_unique<PmdGetActualPosition>(); }, bytes({0, 0x55, 0xFF, 0xFF, 0xFF, 0xFE}), -2},
        {"4 bytes 2048", [] { return std::make_unique<PmdGetActualPosition>(); }, bytes({0, 0x55, 0, 0, 0x08, 0}), 2048},
        {"2 bytes", [] { return std::make_unique<PmdGetEventStatus>(); }, bytes({0, 0x55, 0x00, 0x12}), int32_t(0xFFFF0012)},
        {"no data", [] { return std::make_unique<PmdUpdate>(); }, bytes({0, 0}), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<PmdCommand> command = c.make();
        // value is preset so a parse that wrote nothing would show. The trailing 0x77 byte must be
        // left in the buffer.
        command->value = 12345;
        QByteArray buffer = c.reply + bytes({0x77});
        EXPECT_EQ(command->parse(buffer, "MC58"), 0);
        EXPECT_FALSE(command->failed());
        EXPECT_EQ(command->value, c.value);
        // The 2-byte reply 0x0012 comes back as 0xFFFF0012, with the upper half set. A reply with
        // no data leaves value at -1.
        EXPECT_EQ(buffer, bytes({0x77}));  // exactly the reply was consumed
    }
}

TEST(PmdCommand, IncompleteAndErrorReplies)
{
    PmdGetEventStatus status;
    QByteArray partial = bytes({0x00, 0x12, 0x00});
    // An incomplete reply returns 1 and leaves the buffer untouched, so more bytes can be appended
    // and parsed again.
    EXPECT_EQ(status.parse(partial, "MC58"), 1);
    EXPECT_EQ(partial.size(), 3);
    QByteArray one = bytes({0x00});
    EXPECT_EQ(status.parse(one, "MC58"), 1);

    PmdGetActualPosition position;
    QByteArray error = bytes({0x03, 0xFD, 0x00, 0x00, 0x00, 0x01});
    // This reply returns 0 and marks the command failed, consuming only its first two bytes.
    EXPECT_EQ(position.parse(error, "MC58"), 0);
    EXPECT_TRUE(position.failed());
    EXPECT_EQ(error, bytes({0x00, 0x00, 0x00, 0x01}));
    // A later compose clears the failed flag; a time-out sets it.
    position.compose("MC58");
    EXPECT_FALSE(position.failed());
    position.timedout("MC58");
    EXPECT_TRUE(position.failed());
}

TEST(PmdBatchCommand, ComposesAllMembersAndStopsAtTheFirstFailure)
{
    PmdUpdate a;
    PmdGetActualPosition b;
    PmdCmd2Byte c(0x12, 0xC0, 0x00);
    PmdGetTime d;
    // Members are composed in order, so the frame is their frames joined: 4 + 4 + 6 + 4 = 18
    // bytes.
    PmdBatchCommand batch{&a, &b, &c, &d};
    const QByteArray frame = batch.compose("MC58");
    EXPECT_EQ(frame, a.bytes() + b.bytes() + c.bytes() + d.bytes());
    EXPECT_EQ(frame.size(), 4 + 4 + 6 + 4);

    // Replies arrive in pieces: the parse resumes at the member it waits for.
    QByteArray buffer = bytes({0, 0, 0, 0, 0, 0});
    // index() is the member the batch waits for. The six bytes complete a's 2-byte reply, but b
    // needs 6 and has only 4.
    EXPECT_EQ(batch.parse(buffer, "MC58"), 1);
    EXPECT_EQ(batch.index(), 1);
    buffer += bytes({0x10, 0x00});
    EXPECT_EQ(batch.parse(buffer, "MC58"), 1);
    // With b's last two bytes added, its data 00 00 10 00 gives 0x1000, and the batch moves on to
    // c.
    EXPECT_EQ(b.value, 0x1000);
    EXPECT_EQ(batch.index(), 2);
    buffer += bytes({0x05, 0xFB, 0, 0, 0, 0, 0, 9});
    // c's reply fails the batch, which stops at c and consumes only two bytes, so d is never
    // parsed.
    EXPECT_EQ(batch.parse(buffer, "MC58"), 0);
    EXPECT_TRUE(batch.failed());
    EXPECT_EQ(batch.index(), 2);
    EXPECT_EQ(buffer, bytes({0, 0, 0, 0, 0, 9}));  // the rest stays for whoever reads next
    EXPECT_EQ(d.value, -1);

    // Composing again starts the batch over at member 0 and clears failed.
    batch.compose("MC58");
    EXPECT_FALSE(batch.failed());
    EXPECT_EQ(batch.index(), 0);
    batch.timedout("MC58");
    EXPECT_TRUE(batch.failed());
}

TEST(PmdCmdSequence, WalksItsCommandsAndAppends)
{
    PmdUpdate a;
    PmdGetTime b;
    PmdCmdSequence sequence{&a};
    // init appends b after the a given at construction.
    sequence.init({&b});
    sequence.setFailed();
    // first() restarts the walk, and next() past the last command returns null. An empty sequence
    // returns null from both.
    EXPECT_EQ(sequence.first(), &a);
    EXPECT_FALSE(sequence.failed());
    EXPECT_EQ(sequence.next(), &b);
    EXPECT_EQ(sequence.next(), nullptr);
    EXPECT_EQ(sequence.first(), &a);
    PmdCmdSequence empty;
    EXPECT_EQ(empty.first(), nullptr);
    EXPECT_EQ(empty.next(), nullptr);
}
