// The SPI device of the instrument's board: Linux spidev.
#pragma once

#include "platform/SpiDev.h"

// A spidev node opened with open(2), set up with the SPI_IOC_WR_* ioctls and moved with plain
// read(2) and write(2) calls.
class SpiDevLinux : public SpiDev {
public:
    SpiDevLinux() = default;
    ~SpiDevLinux() override;
    SpiDevLinux(const SpiDevLinux&) = delete;
    SpiDevLinux& operator=(const SpiDevLinux&) = delete;

    bool open(const QString& device) override;
    bool isOpen() const override { return m_fd >= 0; }
    bool configure(Setting setting, quint32 value) override;
    qint64 write(const quint8* data, qint64 length) override;
    qint64 read(quint8* data, qint64 length) override;
    bool close() override;
    int lastError() const override { return m_error; }

private:
    // Keeps errno when `ok` is false; returns `ok`.
    bool note(bool ok);

    int m_fd = -1;
    int m_error = 0;
};
