// The SPI device of a PC run: calls go to a simulated peripheral.
#pragma once

#include "platform/SpiDev.h"

class SimSpiDevice;

// Opens only the node it stands for and passes every call to the simulated peripheral, turning
// its refusals into the error numbers the device node would give.
class SpiDevSim : public SpiDev {
public:
    SpiDevSim(SimSpiDevice& device, const QString& node) : m_device(device), m_node(node) {}

    bool open(const QString& device) override;
    bool isOpen() const override { return m_open; }
    bool configure(Setting setting, quint32 value) override;
    qint64 write(const quint8* data, qint64 length) override;
    qint64 read(quint8* data, qint64 length) override;
    bool close() override;
    int lastError() const override { return m_error; }

private:
    SimSpiDevice& m_device;
    QString m_node;
    bool m_open = false;
    int m_error = 0;
};
