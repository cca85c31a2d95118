// The I2C bus device of the instrument's board: Linux i2c-dev.
#pragma once

#include "platform/I2cDev.h"

// An i2c-dev node opened with open(2) and driven with the I2C_SLAVE and I2C_SMBUS ioctls.
class I2cDevLinux : public I2cDev {
public:
    I2cDevLinux() = default;
    ~I2cDevLinux() override;
    I2cDevLinux(const I2cDevLinux&) = delete;
    I2cDevLinux& operator=(const I2cDevLinux&) = delete;

    bool open(const QString& device) override;
    bool isOpen() const override { return m_fd >= 0; }
    bool selectSlave(int address) override;
    std::optional<quint16> readWordData(quint8 reg) override;
    bool writeWordData(quint8 reg, quint16 word) override;

private:
    void closeDevice();

    int m_fd = -1;
};
