// The driver of the built-in thermal printer behind the I/O board.
#pragma once

#include "machine/link/PacketRecipient.h"
#include "printer/Printer.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class OxelPreferences;
class PacketLink;

// Every byte for the printer travels as the payload of a print-data packet over the I/O-board
// link, and the status query is a packet exchange on the same link. The composer sets `link`,
// then calls init(). Destroy the driver only after the link's thread has stopped.
class OxelInternalPrinter : public Printer {
    Q_OBJECT
public:
    // Packet types on the I/O-board link.
    static constexpr uint16_t PRINT_DATA = 912;
    static constexpr uint16_t STATUS = 929;
    static constexpr uint16_t RESET = 930;

    static const char lf[];
    static constexpr int PRINT_WIDTH = 35;
    static constexpr int STATUS_MASK = 0xFF;
    // The status bit of a busy printer.
    static constexpr int BUSY_BIT = 0x100;
    // The status the query returns when the printer does not answer.
    static constexpr int NO_REPLY = 99;
    // Unanswered reply waits after which the query gives up.
    static constexpr int MAX_COMM_ERRORS = 3;
    static const char xTen[];
    // IBM code page 437.
    static const prCode printerCodes[20];

    OxelInternalPrinter();
    ~OxelInternalPrinter() override;

    // Keeps the preferences and the density ("LOW", "MEDIUM", "HIGH"), registers for the status
    // reply on `link`, then initialises the printer.
    void init(OxelPreferences* preferences, QString density);

    void initialize() override;
    void hardReset() override;
    bool setup() override;
    using Printer::print;
    // One print-data packet of `n` bytes.
    void print(unsigned int n, const unsigned char* bytes) override;
    // A printer command: one print-data packet, as print().
    void command(int n, const char* bytes);
    void print_ZUBOXEL() override;
    int getPrintOutWidth() override;
    const char* linefeed_char() override;
    void formFeed() override;
    void print_end() override;
    const prCode* utf8ToPrinterCode(const char* utf8Char, int length) override;
    // The 9 of the units goes into the blank after "x10", wherever the text before them ends.
    void format_xTen9L(const char* text, PrintLine& line, bool& lineEnd) override;
    // The superscript 9 over printed column `column` (the leading space is column 0), printed
    // upside down as a 6: two lines back and one forward, upside-down printing in print mode
    // 0x80, as many spaces as bring the 6 over that column (10 for column 30, 13 for column 29),
    // the 6, then print mode 0x01 and upright printing again.
    static QByteArray superscriptNine(int column);
    // One status query: the status code, or NO_REPLY (with fault 404) when three reply waits of
    // 500 ms pass without an answer. Sets printerStatus, printerBusy and commError.
    int getPrinterState() override;
    // Waits up to 500 ms, in steps of 10 ms through `wait`, for a status reply.
    bool waitForResponse();

    // Stores the status word of each reply for the driver.
    class IntPrinterRecipient final : public PacketRecipient {
    public:
        explicit IntPrinterRecipient(OxelInternalPrinter* printer) : m_printer(printer) {}
        void receive(int linkId, const Packet* packet) override;

    private:
        OxelInternalPrinter* m_printer;
    };

    PacketLink* link = nullptr;
    QString density;
    OxelPreferences* preferences = nullptr;
    std::unique_ptr<IntPrinterRecipient> recipient;
    // Set on the link's thread after statusWord (release), read on the main thread (acquire).
    std::atomic<bool> replyReceived{false};
    std::atomic<int> statusWord{0};
    // The pause between two looks at the reply flag; busy-waits by default. Tests put a pause of
    // their own here.
    std::function<void(int milliseconds)> wait;

private:
    void sendEmpty(uint16_t type);
};
