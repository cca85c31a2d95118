// A peripheral on the simulated SPI bus, seen through its device node.
#pragma once

#include "platform/SpiDev.h"

// Answers the calls of the program's SPI device: open, settings, transfers and close. Failures
// are reported as results, as the device node would.
class SimSpiDevice {
public:
    virtual ~SimSpiDevice() = default;
    virtual bool open() = 0;
    virtual bool configure(SpiDev::Setting setting, quint32 value) = 0;
    virtual qint64 write(const quint8* data, qint64 length) = 0;
    virtual qint64 read(quint8* data, qint64 length) = 0;
    virtual bool close() = 0;
};
