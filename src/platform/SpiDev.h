// The spidev character device of one SPI peripheral: its settings and plain transfers.
#pragma once

#include <QString>
#include <QtGlobal>

// What the program needs of an SPI device. Results are checked: a count of bytes or -1, and
// the error number of the last failure for the log lines.
class SpiDev {
public:
    // The settings that the program writes, in the order it writes them.
    enum class Setting { Mode, LsbFirst, MaxSpeedHz, BitsPerWord };

    virtual ~SpiDev() = default;

    // Opens the device at its instrument path (such as "/dev/spidev0.1") for reading and
    // writing; false when it cannot be opened. A device already open is closed first.
    virtual bool open(const QString& device) = 0;
    virtual bool isOpen() const = 0;
    // Writes one setting (SPI_IOC_WR_MODE, _LSB_FIRST, _MAX_SPEED_HZ, _BITS_PER_WORD); false
    // when the device is not open or refuses it.
    virtual bool configure(Setting setting, quint32 value) = 0;
    // One write or read transfer: the bytes moved, or -1 on failure.
    virtual qint64 write(const quint8* data, qint64 length) = 0;
    virtual qint64 read(quint8* data, qint64 length) = 0;
    // Closes the device; false when closing failed. The device is not open afterwards either way.
    virtual bool close() = 0;
    // The error number of the last failed operation; 0 when none failed.
    virtual int lastError() const = 0;
};
