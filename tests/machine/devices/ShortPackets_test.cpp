// Packets too short for what their receiver reads are dropped with a log line.
#include "machine/MachineInfo.h"
#include "machine/OxelAccelerometer.h"
#include "machine/OxelButtonsIO.h"
#include "machine/OxelButtonsMotor.h"
#include "machine/OxelGlobalError.h"
#include "machine/OxelLamp.h"
#include "machine/OxelLid.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "boards/SimIoBoard.h"
#include "machine/FaultHandler.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

namespace {

// Every receiving device on the program's link to one board.
class ShortPacketTest : public ::testing::Test {
protected:
    // Connects one device of each receiving kind to the same program link and sends each packet
    // type a payload shorter than its receiver reads. For each one it waits for the drop line
    // naming the receiver, type, length and needed length. After all the drops, every device must
    // still hold its initial state: no lid status, lamp value, key message, accelerometer word,
    // fault or information reply. A full accelerometer report is checked separately, to show that
    // a packet long enough gets through.
    void SetUp() override
    {
        FaultHandler::Instance()->clear_fault();
        ASSERT_TRUE(program.connected);
        PacketLink* link = program.link.get();
        lid.link = link;
        lid.init();
        lamp.setLink(link);
        lamp.init();
        ioButtons.setLink(link);
        ioButtons.init();
        motorButtons.setLink(link);
        motorButtons.init();
        accelerometer.setLink(link);
        accelerometer.init();
        globalError.links = {link};
        globalError.init(898);
        info.link = link;
        info.init();
        // Both button kinds count into one total, which the dropped key packets must leave at 0.
        for (OxelButtons* buttons : {static_cast<OxelButtons*>(&ioButtons), static_cast<OxelButtons*>(&motorButtons)})
            QObject::connect(buttons, &OxelButtons::oxelButton_event, &context, [this] { ++keyMessages; });
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimIoBoard board;
    OxelLid lid{QStringLiteral("lidSwitches")};
    OxelLamp lamp{QStringLiteral("lamp")};
    OxelButtonsIO ioButtons{QStringLiteral("IObutt")};
    OxelButtonsMotor motorButtons{QStringLiteral("Motorbutt")};
    OxelAccelerometer accelerometer;
    OxelGlobalError globalError{QStringLiteral("globalerr")};
    MachineInfo info{QStringLiteral("sio")};
    QObject context;
    int keyMessages = 0;
    // Declared after the devices so the link's thread ends before they go.
    ProgramLink program{QStringLiteral("sio")};
};

TEST_F(ShortPacketTest, EachReceiverDropsAPacketWithoutTheWordsItReads)
{
    // The motor buttons need 4 bytes, so a 3-byte and a 2-byte packet are both dropped. The
    // information reply needs 4 bytes where 3 came.
    const struct {
        uint16_t type;
        QByteArray payload;
        const char* receiver;
        int needs;
    } cases[] = {
        {899, bytesOf({0}), "lidSwitches", 2},    {916, bytesOf({7}), "lamp", 2},
        {906, bytesOf({2}), "IObutt", 2},         {961, bytesOf({2, 0, 1}), "Motorbutt", 4},
        {961, bytesOf({2, 0}), "Motorbutt", 4},   {919, bytesOf({1, 2, 3}), "accelerometer", 4},
        {898, bytesOf({7}), "globalerr", 2},      {897, bytesOf({4, 0, 110}), "sio", 4},
    };
    for (const auto& c : cases) {
        const QString line = QStringLiteral("%1: short packet dropped: type = %2, length = %3, needs %4")
                                 .arg(QLatin1String(c.receiver))
                                 .arg(c.type)
                                 .arg(c.payload.size())
                                 .arg(c.needs);
        board.link().send(c.type, c.payload);
        // Each drop is awaited before the next send, so every line is checked on its own.
        EXPECT_TRUE(waitUntil([&] { return log.contains(line); })) << line.toStdString();
    }
    // Runs any queued key signal, so a message that got through would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(lid.status.load(), -1);
    EXPECT_EQ(lamp.replyValue.load(), 0);
    EXPECT_EQ(keyMessages, 0);
    EXPECT_EQ(accelerometer.firstWord, 0);
    EXPECT_EQ(accelerometer.secondWord, 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Fault Number:")));
    EXPECT_FALSE(info.responded.load());
}

TEST_F(ShortPacketTest, TheAccelerometerKeepsBothWordsOfAFullReport)
{
    // Words are low byte first: 00 80 is 32768 and 02 00 is 2. The fifth byte changes neither
    // word.
    board.link().send(919, bytesOf({0x00, 0x80, 0x02, 0x00, 0x55}));
    ASSERT_TRUE(waitUntil([&] {
        // The words are written on the link's thread, so they are read under the device's lock.
        QMutexLocker locker(&accelerometer.lock);
        return accelerometer.firstWord != 0;
    }));
    QMutexLocker locker(&accelerometer.lock);
    EXPECT_EQ(accelerometer.firstWord, 32768);
    EXPECT_EQ(accelerometer.secondWord, 2);
}

}  // namespace
