// The I2C bus device of the instrument's board: Linux i2c-dev.
#include "platform/I2cDevLinux.h"

#include "platform/PathRoot.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

I2cDevLinux::~I2cDevLinux()
{
    // Closes the descriptor when the object goes away, so the bus node is not left open.
    closeDevice();
}

void I2cDevLinux::closeDevice()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // After closing, the descriptor is set back to -1, which makes isOpen false, makes every
    // transfer refuse, and makes a second close do nothing.
    m_fd = -1;
}

bool I2cDevLinux::open(const QString& device)
{
    closeDevice();
    // The path is placed under the path root. O_CLOEXEC keeps the descriptor out of programs this
    // process starts. On failure the descriptor stays -1.
    m_fd = ::open(PathRoot::map(device).toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    return m_fd >= 0;
}

bool I2cDevLinux::selectSlave(int address)
{
    // I2C_SLAVE binds the address to this descriptor, so each later SMBus transfer on it goes to
    // that slave.
    return m_fd >= 0 && ::ioctl(m_fd, I2C_SLAVE, address) >= 0;
}

std::optional<quint16> I2cDevLinux::readWordData(quint8 reg)
{
    if (m_fd < 0)
        return std::nullopt;
    i2c_smbus_data data{};
    i2c_smbus_ioctl_data request{I2C_SMBUS_READ, reg, I2C_SMBUS_WORD_DATA, &data};
    if (::ioctl(m_fd, I2C_SMBUS, &request) != 0)
        return std::nullopt;
    // The kernel fills data.word on a successful read; a failed ioctl returns nothing rather than
    // the zeroed word.
    return quint16(data.word);
}

bool I2cDevLinux::writeWordData(quint8 reg, quint16 word)
{
    if (m_fd < 0)
        return false;
    i2c_smbus_data data{};
    data.word = word;
    i2c_smbus_ioctl_data request{I2C_SMBUS_WRITE, reg, I2C_SMBUS_WORD_DATA, &data};
    return ::ioctl(m_fd, I2C_SMBUS, &request) == 0;
}
