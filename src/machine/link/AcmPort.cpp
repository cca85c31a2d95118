// One USB CDC-ACM serial port to a board, with its writer and reader threads.
#include "machine/link/AcmPort.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// A control-flag bit the boards' line set-up has always carried; Linux gives it no meaning.
constexpr tcflag_t LEGACY_CFLAG_BIT = 040000;
constexpr tcflag_t LINE_CFLAG = CS8 | CREAD | PARENB | PARODD | CLOCAL | CRTSCTS | LEGACY_CFLAG_BIT;
static_assert(LINE_CFLAG == 0x80004BB0, "the boards' line settings");
}

AcmPort::AcmPort(const QString& name) : m_name(name), writer(name), reader(name) {}

AcmPort::AcmPort(const QString& name, const QString& device)
    : m_name(name), m_device(device), writer(name), reader(name)
{
}

AcmPort::~AcmPort()
{
    writer.stop();
    writer.wait();
    reader.stop();
    reader.wait();
    if (::close(m_fd) != 0)
        perror("AcmPort destructor:");
}

bool AcmPort::connect()
{
    m_connected = initialize();
    return m_connected;
}

bool AcmPort::openPort()
{
    const QByteArray path = m_device.toUtf8();
    m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        perror(path.constData());
        return false;
    }
    tcflush(m_fd, TCIOFLUSH);
    // Raw line: 8 data bits, odd parity, receiver on, modem lines ignored, RTS/CTS; no speed is
    // set (the USB device ignores it); a read returns as soon as one byte is there.
    termios settings;
    std::memset(&settings, 0, sizeof settings);
    settings.c_iflag = IGNPAR;
    settings.c_cflag = LINE_CFLAG;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(m_fd, TCSANOW, &settings);
    return true;
}

bool AcmPort::initialize()
{
    if (!openPort())
        return false;
    writer.setDescriptor(m_fd);
    writer.start();
    reader.setDescriptor(m_fd);
    reader.start();
    return true;
}
