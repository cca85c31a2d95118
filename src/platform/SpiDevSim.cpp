// The SPI device of a PC run: calls go to a simulated peripheral.
#include "platform/SpiDevSim.h"

#include "platform/sim/SimSpiDevice.h"

#include <cerrno>

bool SpiDevSim::open(const QString& device)
{
    if (m_open)
        close();
    // Only the node given at construction exists; any other path fails as a missing file would.
    if (device != m_node) {
        m_error = ENOENT;
        return false;
    }
    m_open = m_device.open();
    if (!m_open)
        m_error = ENODEV;
    return m_open;
}

bool SpiDevSim::configure(Setting setting, quint32 value)
{
    if (m_open && m_device.configure(setting, value))
        return true;
    // A refusal by an open peripheral reads as EINVAL, a call on a closed node as EBADF.
    m_error = m_open ? EINVAL : EBADF;
    return false;
}

qint64 SpiDevSim::write(const quint8* data, qint64 length)
{
    // -1 stands for the closed node so one error path serves both cases: EBADF when closed, EIO
    // when the open peripheral returns a negative count.
    const qint64 done = m_open ? m_device.write(data, length) : -1;
    if (done < 0)
        m_error = m_open ? EIO : EBADF;
    return done;
}

qint64 SpiDevSim::read(quint8* data, qint64 length)
{
    const qint64 done = m_open ? m_device.read(data, length) : -1;
    if (done < 0)
        m_error = m_open ? EIO : EBADF;
    return done;
}

bool SpiDevSim::close()
{
    if (!m_open)
        return true;
    // The node counts as closed even when the peripheral's close fails.
    m_open = false;
    if (m_device.close())
        return true;
    m_error = EIO;
    return false;
}
