// One I2C bus with 16-bit register transfers, its value bytes travelling high byte first.
#include "machine/I2cBus.h"

#include "Log.h"
#include "platform/I2cDev.h"
#include "platform/Platform.h"

// Delegates to the device-object constructor, so the path stays "-none-" until setDevice is
// called.
I2cBus::I2cBus(const QString& name) : I2cBus(name, Platform::makeI2cDev())
{
}

// Only the path is stored here; nothing is opened until init.
I2cBus::I2cBus(const QString& name, const QString& path) : SharedResource(name), device(path), bus(Platform::makeI2cDev())
{
    DPRINTF(LogLevel::ALL, ": %s: device = %s\n", CSTR(name), CSTR(device));
}

I2cBus::I2cBus(const QString& name, std::unique_ptr<I2cDev> busDevice)
    : SharedResource(name), device(QStringLiteral("-none-")), bus(std::move(busDevice))
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

I2cBus::~I2cBus() = default;

void I2cBus::setDevice(const QString& path)
{
    device = path;
    DPRINTF(LogLevel::ALL, ": %s: device = %s\n", CSTR(name()), CSTR(device));
}

bool I2cBus::init()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name()));
    if (bus->open(device))
        return true;
    LOG_CON(LogLevel::DEBUG, QStringLiteral("Error Opening I2C device"));
    emit fault(e_fault(301), LOC_FULL);
    DPRINTF(LogLevel::ALL, ": %s: FAILED to open i2c bus\n", CSTR(name()));
    return false;
}

// The cached address skips repeated selects. A failed select resets the cache to -1, so the next
// call retries even for the same address.
bool I2cBus::selectDevice(int address)
{
    if (address == currentAddress)
        return true;
    DPRINTF(LogLevel::ALL, ": %s: device = 0x%02x\n", CSTR(name()), address);
    if (bus->selectSlave(address)) {
        currentAddress = address;
        return true;
    }
    emit fault(e_fault(302), LOC_FULL);
    DPRINTF(LogLevel::ERROR, ": %s: FAILED: device = 0x%02x\n", CSTR(name()), address);
    currentAddress = -1;
    return false;
}

// A value such as 0x1234 is passed to the word write as 0x3412.
int I2cBus::register_write16(int address, unsigned char reg, unsigned short value)
{
    if (!selectDevice(address))
        return -1;
    return bus->writeWordData(reg, quint16(swap_bytes(value))) ? 0 : -1;
}

int I2cBus::register_read16(int address, unsigned char reg)
{
    if (!selectDevice(address))
        return -1;
    const std::optional<quint16> word = bus->readWordData(reg);
    // A good read is swapped back into 0 to 65535, so -1 cannot be confused with data.
    return word ? swap_bytes(*word) : -1;
}

// Only the low 16 bits take part. For example, 0x12345 gives 0x23 | 0x4500 = 0x4523, and higher
// bits are dropped.
int I2cBus::swap_bytes(int value)
{
    return ((value & 0xFF00) >> 8) | ((value & 0xFF) << 8);
}
