// The external printer's device node, opened and written without hanging or dying on a FIFO.
#pragma once

#include <QString>

// A device node opened write-only. Opening does not wait for a reader: a FIFO that nobody reads
// fails with ENXIO instead of blocking; once open, writes block as usual until taken. A write
// after the reader has gone fails with EPIPE instead of raising SIGPIPE.
class PrinterDevice {
public:
    PrinterDevice() = default;
    ~PrinterDevice();
    PrinterDevice(const PrinterDevice&) = delete;
    PrinterDevice& operator=(const PrinterDevice&) = delete;

    // False with the reason in `error` when the node does not open.
    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_fd >= 0; }
    // Writes every byte; false with the reason in `error` when the device refuses them.
    bool write(const char* data, qsizetype count, QString* error);
    void close();

private:
    int m_fd = -1;
};
