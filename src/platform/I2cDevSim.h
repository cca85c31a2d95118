// The I2C bus device of a PC run: transfers go to the devices of a simulated bus.
#pragma once

#include "platform/I2cDev.h"

class SimI2cBus;

// Opens only the node of its simulated bus and passes each transfer to the device at the
// selected address, byte by byte as the Linux SMBus word transfer would.
class I2cDevSim : public I2cDev {
public:
    explicit I2cDevSim(SimI2cBus& bus) : m_bus(bus) {}

    bool open(const QString& device) override;
    bool isOpen() const override { return m_open; }
    bool selectSlave(int address) override;
    std::optional<quint16> readWordData(quint8 reg) override;
    bool writeWordData(quint8 reg, quint16 word) override;

private:
    SimI2cBus& m_bus;
    bool m_open = false;
    int m_address = -1;
};
