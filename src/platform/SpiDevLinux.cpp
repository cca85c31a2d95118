// The SPI device of the instrument's board: Linux spidev.
#include "platform/SpiDevLinux.h"

#include "platform/PathRoot.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Closes a still-open node directly rather than through close(), so a failure here leaves
// lastError() unchanged.
SpiDevLinux::~SpiDevLinux()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SpiDevLinux::note(bool ok)
{
    // errno is read at once, before another call can change it; a success keeps the earlier error
    // for lastError().
    if (!ok)
        m_error = errno;
    return ok;
}

bool SpiDevLinux::open(const QString& device)
{
    // Opening again first closes the node already held, so the object owns at most one descriptor.
    if (m_fd >= 0)
        close();
    m_fd = ::open(PathRoot::map(device).toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    return note(m_fd >= 0);
}

bool SpiDevLinux::configure(Setting setting, quint32 value)
{
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    // Mode, LSB-first and bits-per-word take a single byte, so only the low 8 bits of value count
    // there (0x103 as Mode writes 0x03); the speed ioctl takes the whole 32-bit value.
    quint8 byte = quint8(value);
    switch (setting) {
    case Setting::Mode:
        return note(::ioctl(m_fd, SPI_IOC_WR_MODE, &byte) >= 0);
    case Setting::LsbFirst:
        return note(::ioctl(m_fd, SPI_IOC_WR_LSB_FIRST, &byte) >= 0);
    case Setting::MaxSpeedHz:
        return note(::ioctl(m_fd, SPI_IOC_WR_MAX_SPEED_HZ, &value) >= 0);
    case Setting::BitsPerWord:
        return note(::ioctl(m_fd, SPI_IOC_WR_BITS_PER_WORD, &byte) >= 0);
    }
    // Reached only for a Setting outside the four handled cases.
    m_error = EINVAL;
    return false;
}

qint64 SpiDevLinux::write(const quint8* data, qint64 length)
{
    const ssize_t done = ::write(m_fd, data, size_t(length));
    note(done >= 0);
    return done;
}

qint64 SpiDevLinux::read(quint8* data, qint64 length)
{
    const ssize_t done = ::read(m_fd, data, size_t(length));
    note(done >= 0);
    return done;
}

bool SpiDevLinux::close()
{
    if (m_fd < 0)
        return true;
    const int result = ::close(m_fd);
    // The descriptor is forgotten even when close(2) fails, so it is never closed twice.
    m_fd = -1;
    return note(result == 0);
}
