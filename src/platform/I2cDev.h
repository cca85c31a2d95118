// The i2c-dev character device of one I2C bus: slave selection and SMBus word transfers.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What the program needs of an I2C bus device. Every operation reports its outcome as a checked
// result; no operation hands back a value that the device did not deliver.
class I2cDev {
public:
    virtual ~I2cDev() = default;

    // Opens the bus device at its instrument path (such as "/dev/i2c-0") for reading and
    // writing; false when it cannot be opened. A device already open is closed first.
    virtual bool open(const QString& device) = 0;
    virtual bool isOpen() const = 0;
    // Addresses the following transfers to the slave at the 7-bit `address` (I2C_SLAVE);
    // false when the device is not open or refuses the address.
    virtual bool selectSlave(int address) = 0;
    // SMBus word-data read of register `reg` from the selected slave: the word with the first
    // byte that came over the bus in its low byte; nothing on failure.
    virtual std::optional<quint16> readWordData(quint8 reg) = 0;
    // SMBus word-data write of `word` to register `reg` of the selected slave: the register
    // number, then the word's low byte, then its high byte go over the bus; false on failure.
    virtual bool writeWordData(quint8 reg, quint16 word) = 0;
};
