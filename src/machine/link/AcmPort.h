// One USB CDC-ACM serial port to a board, with its writer and reader threads.
#pragma once

#include "machine/link/PortReader.h"
#include "machine/link/PortWriter.h"

#include <QString>

// Opens a board's serial node in raw mode and runs a writer thread (7000-byte send ring) and a
// reader thread (600-byte receive ring) on it. The port knows nothing of frames; the packet link
// fills and drains the rings. The name ("sio", "motor" or a device path) picks the fault code.
class AcmPort {
public:
    explicit AcmPort(const QString& name);
    AcmPort(const QString& name, const QString& device);
    // Stops and joins both threads, then closes the device.
    virtual ~AcmPort();
    AcmPort(const AcmPort&) = delete;
    AcmPort& operator=(const AcmPort&) = delete;

    void setDevice(const QString& device) { m_device = device; }
    // Opens and configures the device and starts both threads; the result is kept.
    bool connect();
    bool connected() const { return m_connected; }
    // The device path, not the port's name.
    QString getName() const { return m_device; }

    // Opens the device and sets the line up raw; false (with the system error printed) when the
    // open fails.
    bool openPort();
    // openPort(), then the writer and reader threads at the priority of the calling thread.
    bool initialize();

private:
    QString m_name;
    QString m_device;
    int m_fd = -1;
    bool m_connected = false;

public:
    // The link reaches the rings directly.
    PortWriter writer;
    PortReader reader;
};
