// The driver of the optional PCL printer on the parallel port.
#pragma once

#include "printer/Printer.h"
#include "printer/PrinterDevice.h"

#include <QByteArray>
#include <QString>

// Prints A4 pages of 35-column Courier text through the device node "/dev/lp0", with HP Roman-8
// characters and a small secondary font for the superscript 9 of the count units. It cannot print
// graphics. Its only status is whether the node exists, opens and takes the bytes: Printer::state.
class ExternalPrinter : public Printer {
    Q_OBJECT
public:
    static constexpr char ff = 0x0C;
    static const char lf[];
    static constexpr int PRINT_WIDTH = 35;
    // The count units with superscript markers, which format_xTen9L turns into PCL.
    static const char xTen9L[];
    // HP Roman-8.
    static const prCode printerCodes[20];
    // The instrument path of the printer's device node.
    static const QString DEVICE_PATH;

    ExternalPrinter();
    ~ExternalPrinter() override;

    // Checks for the device node: state IDLE when it exists, else OFFLINE. Opens nothing.
    void initialize() override;
    // ESC E. Written after print_end has closed the device, the bytes wait for the next setup.
    void hardReset() override;
    // Opens the device and sends the page setup: true with state PRINTING, or false with state
    // OFFLINE when the node is missing or does not open (no reader, no right, ...).
    bool setup() override;
    using Printer::print;
    // Writes the bytes as they are, one byte per byte; with the node missing they are dropped and
    // the state becomes OFFLINE. A write the device refuses, or does not take within the device's
    // stall limit, makes the state OFFLINE and drops the rest of the printout.
    void print(unsigned int n, const unsigned char* bytes) override;
    void print(const char* text);
    void print_ZUBOXEL() override;
    int getPrintOutWidth() override;
    const char* linefeed_char() override;
    void formFeed() override;
    // Form feed, close the device, state IDLE (OFFLINE when a write of this printout failed),
    // then the printer reset.
    void print_end() override;
    const prCode* utf8ToPrinterCode(const char* utf8Char, int length) override;
    void format_xTen9L(const char* text, PrintLine& line, bool& lineEnd) override;
    // Switch to the small secondary font raised by 50 decipoints, and back.
    void beginSuperScript(PrintLine& line);
    void stopSuperScript(PrintLine& line);
    static bool is_start_superScript(const char* text);
    static bool is_stop_superScript(const char* text);

    // The mapped device path once initialize() has run.
    QString path;
    // The page format; setup sets 2, the only one.
    int format = 0;

private:
    bool deviceExists() const;

    PrinterDevice m_device;
    // Bytes written while the device is closed, sent first when setup opens it again.
    QByteArray m_held;
    // A write of the printout under way did not reach the device.
    bool m_writeFailed = false;
};
