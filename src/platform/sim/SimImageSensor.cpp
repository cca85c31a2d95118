// The camera's image sensor on the simulated I2C bus.
#include "platform/sim/SimImageSensor.h"

// Power-on values; registers not listed here read 0 through value().
SimImageSensor::SimImageSensor()
    : m_registers{{0x09, 0x0797}, {0x20, 0x0000}, {0x2B, 0x0008}, {0x2C, 0x0008},
                  {0x2D, 0x0008}, {0x2E, 0x0008}, {0x4B, 0x0028}, {0x62, 0x0000}, {0xA0, 0x0000}}
{
}

std::optional<SimI2cDevice::Bytes> SimImageSensor::readBytes(quint8 reg)
{
    if (matches(faults.readFails, reg))
        return std::nullopt;
    // The identity register answers from faults.identity, not from the map, so nothing written to
    // it can change what it reads.
    const quint16 word = reg == IDENTITY_REGISTER ? faults.identity : value(reg);
    return Bytes{quint8(word >> 8), quint8(word & 0xFF)};
}

bool SimImageSensor::writeBytes(quint8 reg, Bytes bytes)
{
    if (matches(faults.writeFails, reg))
        return false;
    // Recorded even for a stuck register or the identity register, because the device still
    // acknowledges those writes.
    written.append(reg);
    if (reg != IDENTITY_REGISTER && !matches(faults.stuck, reg))
        m_registers.insert(reg, quint16((bytes[0] << 8) | bytes[1]));
    return true;
}
