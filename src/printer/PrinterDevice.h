// The external printer's device node, opened and written without hanging or dying on a FIFO.
#pragma once

#include <QString>

// A device node opened write-only. Opening does not wait for a reader: a FIFO that nobody reads
// fails with ENXIO instead of blocking. A write waits, on the machine clock, while the device
// takes bytes; once it has taken none for STALL_LIMIT_MS (a printer switched off or out of paper,
// a reader that stopped reading) the write fails, so the program never freezes on the printer.
// A write after the reader has gone fails with EPIPE instead of raising SIGPIPE.
class PrinterDevice {
public:
    // The longest a write waits for the device to take a byte: as long as the internal printer's
    // status query waits for a printer that does not answer.
    static constexpr int STALL_LIMIT_MS = 1500;
    // The pause between two tries while the device takes nothing.
    static constexpr int RETRY_MS = 10;

    PrinterDevice() = default;
    ~PrinterDevice();
    PrinterDevice(const PrinterDevice&) = delete;
    PrinterDevice& operator=(const PrinterDevice&) = delete;

    // False with the reason in `error` when the node does not open.
    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_fd >= 0; }
    // Writes every byte; false with the reason in `error` when the device refuses them, takes
    // none for STALL_LIMIT_MS, or is not open.
    bool write(const char* data, qsizetype count, QString* error);
    void close();

private:
    int m_fd = -1;
};
