// The I2C bus device of a PC run: transfers go to the devices of a simulated bus.
#include "platform/I2cDevSim.h"

#include "platform/sim/SimI2cBus.h"

bool I2cDevSim::open(const QString& device)
{
    // Opening drops any earlier selection, so transfers refuse until selectSlave is called again.
    // Opening succeeds only for the simulated bus's own node name, and only while the openFails
    // fault is off.
    m_address = -1;
    m_open = device == m_bus.device() && !m_bus.faults.openFails;
    return m_open;
}

bool I2cDevSim::selectSlave(int address)
{
    if (!m_open || m_bus.faults.selectFails)
        return false;
    // Each successful selection is counted on the bus; a refused selection changes neither the
    // count nor the address.
    ++m_bus.selections;
    m_address = address;
    return true;
}

std::optional<quint16> I2cDevSim::readWordData(quint8 reg)
{
    // With the device closed, or no device at the selected address (-1 before any selection), the
    // read gives nothing.
    SimI2cDevice* device = m_open ? m_bus.deviceAt(m_address) : nullptr;
    if (!device)
        return std::nullopt;
    const std::optional<SimI2cDevice::Bytes> bytes = device->readBytes(reg);
    if (!bytes)
        return std::nullopt;
    // The first byte goes in the low byte: {0x34, 0x12} gives 0x1234.
    return quint16((*bytes)[0] | ((*bytes)[1] << 8));
}

bool I2cDevSim::writeWordData(quint8 reg, quint16 word)
{
    SimI2cDevice* device = m_open ? m_bus.deviceAt(m_address) : nullptr;
    // The word is split low byte first: 0x1234 is written as {0x34, 0x12}.
    return device && device->writeBytes(reg, {quint8(word & 0xFF), quint8(word >> 8)});
}
