// The simulator's EEPROM, actuator and temperature commands.
#include "SimCommands.h"
#include "SimInstrument.h"

#include "machine/link/LinkFixture.h"
#include "support/HangBound.h"
#include "support/ScopedRoot.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Fixture for the command tests; `true` gives the instrument its motor board as well, which the
// `temp motor` and `alarm motor` lines need.
class SimDeviceCommandTest : public ::testing::Test {
protected:
    // Runs a line that must be both taken as a command and accepted. Because ASSERT_TRUE sits in a
    // helper, a failure ends only this call, and the test goes on.
    void run(const char* line)
    {
        QString error;
        ASSERT_TRUE(SimCommands::execute(instrument, line, &error)) << line;
        EXPECT_TRUE(error.isEmpty()) << line << ": " << error.toStdString();
    }

    // Declared before the instrument, so it is built first and destroyed last: the root exists for
    // the instrument's whole life.
    ScopedRoot root;
    SimInstrument instrument{true};
};

// Each switch is set and then set back, showing that the fields change one by one. "short off"
// stores -1, not 0.
TEST_F(SimDeviceCommandTest, SwitchesAndReadingsReachTheirDevice)
{
    run("eeprom read silent");
    run("eeprom short 5");
    EXPECT_TRUE(instrument.eeprom.faults().readSilent);
    EXPECT_FALSE(instrument.eeprom.faults().writeSilent);
    EXPECT_EQ(instrument.eeprom.faults().shortRead, 5);
    run("eeprom read answer");
    run("eeprom write silent");
    run("eeprom short off");
    EXPECT_FALSE(instrument.eeprom.faults().readSilent);
    EXPECT_TRUE(instrument.eeprom.faults().writeSilent);
    EXPECT_EQ(instrument.eeprom.faults().shortRead, -1);

    run("actuator silent");
    run("actuator stuck");
    EXPECT_TRUE(instrument.actuator.faults().silent);
    EXPECT_TRUE(instrument.actuator.faults().stuck);
    run("actuator answer");
    run("actuator free");
    EXPECT_FALSE(instrument.actuator.faults().silent);
    EXPECT_FALSE(instrument.actuator.faults().stuck);

    // The I/O board takes two readings and the motor board four. A hex word is accepted: 0x400 is
    // stored as 1024.
    run("temp io 120 1024");
    run("temp motor 1 2 3 0x400");
    EXPECT_EQ(instrument.ioTemperatures.readings(), (std::vector<uint16_t>{120, 1024}));
    EXPECT_EQ(instrument.motorTemperatures->readings(), (std::vector<uint16_t>{1, 2, 3, 1024}));
}

TEST_F(SimDeviceCommandTest, AlarmsAndReadingsGoOutOnTheNamedBoard)
{
    // Declared before the link, which calls it until it goes.
    RecordingRecipient packets;
    ProgramLink motor{QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), 5};
    ASSERT_TRUE(motor.connected);
    motor.listen(&packets, {907, 962});
    // Goes out at once as type 962 with two 16-bit little-endian words, so it arrives before any
    // temperature answer.
    run("alarm motor 2 140");
    // The next query goes unanswered. That is why received[0] is the alarm and not a reading from
    // the first send.
    run("temp motor silent");
    motor.send(907, QByteArray());
    // The board takes the query on its own thread: answering resumes only once it has ignored it.
    QElapsedTimer waited;
    waited.start();
    while (instrument.motorTemperatures->queries() < 1 && waited.elapsed() < HANG_BOUND_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(instrument.motorTemperatures->queries(), 1);
    run("temp motor answer");
    run("temp motor 70 80 90 100");
    motor.send(907, QByteArray());
    // Two packets: the alarm, and the answer to the second query only, since the first was
    // ignored.
    ASSERT_TRUE(packets.waitFor(2));
    const auto received = packets.received();
    EXPECT_EQ(received[0].type, 962);
    EXPECT_EQ(received[0].payload, bytesOf({2, 0, 140, 0}));
    EXPECT_EQ(received[1].type, 907);
    // Each reading is a little-endian 16-bit word: 70 goes out as 70, 0.
    EXPECT_EQ(received[1].payload, bytesOf({70, 0, 80, 0, 90, 0, 100, 0}));
}

TEST_F(SimDeviceCommandTest, BadArgumentsAreReported)
{
    // Each line has a wrong count, an unknown board, a word that is no number, or a value above 16
    // bits (70000). It is still taken as a command, but it sets an error.
    for (const char* line : {"eeprom", "eeprom read", "eeprom short x", "actuator", "actuator wobble",
                             "temp io 1 2 3", "temp motor 1 2", "temp usb 1 2", "temp io 70000 1", "alarm io 1",
                             "alarm io x 1"}) {
        QString error;
        EXPECT_TRUE(SimCommands::execute(instrument, line, &error)) << line;
        EXPECT_FALSE(error.isEmpty()) << line;
    }
    // The readings the instrument started with are untouched. "temp io 70000 1" stored neither of
    // its values.
    EXPECT_EQ(instrument.ioTemperatures.readings(), (std::vector<uint16_t>{75, 85}));
}

}  // namespace
