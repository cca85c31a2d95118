// The I2C bus on a simulated bus: slave selection, byte order of the word transfers, failures.
#include "machine/I2cBus.h"

#include "platform/I2cDevSim.h"
#include "platform/sim/SimI2cBus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A slave that answers reads with fixed bytes and records the bytes written to it.
class ByteDevice : public SimI2cDevice {
public:
    // Each register asked for is recorded, including reads that are made to fail.
    std::optional<Bytes> readBytes(quint8 reg) override
    {
        reads.append(reg);
        if (failReads)
            return std::nullopt;
        return answer;
    }
    bool writeBytes(quint8 reg, Bytes bytes) override
    {
        // The register and the first two bytes are recorded, since the word writes always send two
        // bytes.
        written.append({reg, bytes[0], bytes[1]});
        return true;
    }

    Bytes answer{0x18, 0x01};
    bool failReads = false;
    QList<quint8> reads;
    QList<QList<quint8>> written;
};

class I2cBusTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so bus exists before the simulated device
    // takes it and before i2c is constructed.
    I2cBusTest() : bus(QStringLiteral("/dev/i2c-0")), i2c(QStringLiteral("i2c0"), std::make_unique<I2cDevSim>(bus))
    {
        // Only slave 0x5D answers; any other address, such as 0x48, has no device behind it.
        bus.attach(0x5D, &device);
        i2c.setDevice(QStringLiteral("/dev/i2c-0"));
    }
    QList<int> faults() const
    {
        QList<int> codes;
        for (const QList<QVariant>& signal : spy)
            codes.append(signal.at(0).value<e_fault>());
        return codes;
    }

    SimI2cBus bus;
    ByteDevice device;
    I2cBus i2c;
    QSignalSpy spy{&i2c, &I2cBus::fault};
};

}  // namespace

TEST_F(I2cBusTest, ReadsTakeTheFirstBusByteAsTheHighByteAndSelectTheSlaveOnce)
{
    ASSERT_TRUE(i2c.init());
    // The device answers with 0x18 then 0x01, and the first byte becomes the high byte: 0x1801.
    EXPECT_EQ(i2c.register_read16(0x5D, 0x00), 0x1801);
    device.answer = {0xFF, 0x00};
    EXPECT_EQ(i2c.register_read16(0x5D, 0x2B), 0xFF00);
    // Two reads from the same slave select it only once, so the bus remembers the slave it last
    // selected.
    EXPECT_EQ(bus.selections, 1);
    EXPECT_EQ(device.reads, (QList<quint8>{0x00, 0x2B}));
    EXPECT_TRUE(faults().isEmpty());
}

TEST_F(I2cBusTest, WritesSendTheRegisterThenTheHighByteThenTheLowByte)
{
    ASSERT_TRUE(i2c.init());
    // 1500 is 0x05DC, so after register 0x09 the bus sends 0x05 and then 0xDC; a return value of 0
    // means success.
    EXPECT_EQ(i2c.register_write16(0x5D, 0x09, 1500), 0);
    ASSERT_EQ(device.written.size(), 1);
    EXPECT_EQ(device.written[0], (QList<quint8>{0x09, 0x05, 0xDC}));
    EXPECT_EQ(I2cBus::swap_bytes(0x1234), 0x3412);
    // Only the low 16 bits are swapped, so 0xABCD1234 gives 0x3412 and the upper half is lost.
    EXPECT_EQ(I2cBus::swap_bytes(0xABCD1234), 0x3412);
}

TEST_F(I2cBusTest, ABusNotOpenFailsEveryTransferWithADeviceFault)
{
    // Before init opens the bus, each transfer returns -1 and emits device fault 302.
    EXPECT_EQ(i2c.register_read16(0x5D, 0x00), -1);
    EXPECT_EQ(i2c.register_write16(0x5D, 0x09, 1), -1);
    EXPECT_EQ(faults(), (QList<int>{302, 302}));

    spy.clear();
    bus.faults.openFails = true;
    EXPECT_FALSE(i2c.init());
    EXPECT_EQ(i2c.register_read16(0x5D, 0x00), -1);
    // The failed open emits 301 and the read that follows emits 302, without ever reaching the
    // device.
    EXPECT_EQ(faults(), (QList<int>{301, 302}));
    EXPECT_TRUE(device.reads.isEmpty());
}

TEST_F(I2cBusTest, AFailedSelectionIsTriedAgainButAFailedTransferKeepsTheSlave)
{
    ASSERT_TRUE(i2c.init());
    bus.faults.selectFails = true;
    EXPECT_EQ(i2c.register_read16(0x5D, 0x00), -1);
    bus.faults.selectFails = false;
    EXPECT_EQ(i2c.register_read16(0x5D, 0x00), 0x1801);
    // A failed selection is not remembered, so the next read selects again; the selection count
    // stays at one because only the successful selection is counted.
    EXPECT_EQ(bus.selections, 1);
    EXPECT_EQ(faults(), QList<int>{302});

    device.failReads = true;
    EXPECT_EQ(i2c.register_read16(0x5D, 0x00), -1);
    device.failReads = false;
    EXPECT_EQ(i2c.register_read16(0x5D, 0x00), 0x1801);
    EXPECT_EQ(bus.selections, 1);
    // A failed read keeps the selected slave and emits no fault, so the only 302 is the one from
    // the failed selection.
    EXPECT_EQ(faults(), QList<int>{302});
}

TEST_F(I2cBusTest, ASlaveThatDoesNotAnswerFailsTheTransfer)
{
    ASSERT_TRUE(i2c.init());
    // A slave that is not attached fails both transfers with -1 but emits no fault signal.
    EXPECT_EQ(i2c.register_read16(0x48, 0x00), -1);
    EXPECT_EQ(i2c.register_write16(0x48, 0x00, 7), -1);
    EXPECT_TRUE(faults().isEmpty());
}
