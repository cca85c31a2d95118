// The driver of the built-in thermal printer behind the I/O board.
#include "printer/OxelInternalPrinter.h"

#include "Log.h"
#include "Tools.h"
#include "machine/FaultHandler.h"
#include "machine/fonts/OxelBitmaps.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/ReplyWait.h"

#include <QList>

#include <cstring>
#include <iterator>

const char OxelInternalPrinter::lf[] = "\n";
const char OxelInternalPrinter::xTen[] = "x10 /";

namespace {

// Bytes of one logo row on the paper.
constexpr int LOGO_ROW_BYTES = 56;

// The head across the paper, in dots: text columns of 12 dots from a margin of 14 dots, and
// characters of 5 dots in print mode 0x80. Printed upside down, a line runs leftwards from the
// right-hand margin.
constexpr int PAPER_DOTS = LOGO_ROW_BYTES * 8;
constexpr int MARGIN_DOTS = 14;
constexpr int COLUMN_DOTS = 12;
constexpr int SMALL_DOTS = 5;

// The spaces of print mode 0x80 that put an upside-down character's middle nearest the middle of
// text column `column`: that middle lies MARGIN + n SMALL + SMALL / 2 dots from the right edge.
// Worked in half dots to stay in integers.
int turnedSpacesTo(int column)
{
    const int middleFromRight = 2 * PAPER_DOTS - 2 * MARGIN_DOTS - 2 * COLUMN_DOTS * column - COLUMN_DOTS;
    const int beyondFirst = middleFromRight - 2 * MARGIN_DOTS - SMALL_DOTS;
    return beyondFirst < 0 ? 0 : (beyondFirst + SMALL_DOTS) / (2 * SMALL_DOTS);
}

}  // namespace

OxelInternalPrinter::OxelInternalPrinter() : wait(millisleep)
{
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

OxelInternalPrinter::~OxelInternalPrinter() = default;

void OxelInternalPrinter::init(OxelPreferences* preferences_, QString density_)
{
    LOG_TRACE_BEGIN();
    preferences = preferences_;
    density = density_;
    // Registered once: the link may hand the receiver a reply as long as both live.
    if (!recipient) {
        recipient = std::make_unique<IntPrinterRecipient>(this);
        QList<int> types{STATUS};
        link->setHandler(recipient.get(), &types);
    }
    initialize();
    LOG_TRACE_END();
}

void OxelInternalPrinter::initialize()
{
    LOG_TRACE_BEGIN();
    hardReset();
    command(2, "\x1B\x40");
    if (density == QLatin1String("LOW"))
        command(3, "\x1B\x73\x63");
    else if (density == QLatin1String("MEDIUM"))
        command(3, "\x1B\x73\x62");
    else if (density == QLatin1String("HIGH"))
        command(3, "\x1B\x73\x60");
    command(3, "\x1B\x43\x10");
    command(3, "\x1B\x74\x01");
    LOG_TRACE_END();
}

void OxelInternalPrinter::sendEmpty(uint16_t type)
{
    Packet packet{};
    packet.type = type;
    packet.length = 0;
    link->sendPacket(&packet);
}

void OxelInternalPrinter::hardReset()
{
    sendEmpty(RESET);
}

bool OxelInternalPrinter::setup()
{
    command(6, "\x1B\x21\x01\x1B\x7B\x00");
    Printer::state = PRINTING;
    return true;
}

void OxelInternalPrinter::print(unsigned int n, const unsigned char* bytes)
{
    Packet packet{};
    packet.type = PRINT_DATA;
    packet.length = uint16_t(n);
    link->sendPacketWithData(&packet, int(n), bytes);
}

void OxelInternalPrinter::command(int n, const char* bytes)
{
    print(unsigned(n), reinterpret_cast<const unsigned char*>(bytes));
}

void OxelInternalPrinter::print_ZUBOXEL()
{
    const bitmap& logo = OxelBitmaps::OxelLogo;
    const bitmap& mark = OxelBitmaps::OxelLogoTM;
    const char header[] = {'\x1B', '\x2A', '\x62', char(logo.height & 0xFF), char(logo.height >> 8)};
    command(int(sizeof header), header);
    const int margin = (LOGO_ROW_BYTES - logo.width / 8 - mark.width / 8) / 2;
    for (int row = 0; row < logo.height; ++row) {
        unsigned char bytes[LOGO_ROW_BYTES] = {};
        std::memcpy(bytes + margin, logo.data + row * logo.bytesPerRow, size_t(logo.width / 8));
        std::memcpy(bytes + margin + logo.width / 8, mark.data + row * mark.bytesPerRow, size_t(mark.width / 8));
        print(LOGO_ROW_BYTES, bytes);
    }
}

int OxelInternalPrinter::getPrintOutWidth()
{
    return PRINT_WIDTH;
}

const char* OxelInternalPrinter::linefeed_char()
{
    return lf;
}

void OxelInternalPrinter::formFeed()
{
    lineFeed(12);
}

void OxelInternalPrinter::print_end()
{
    formFeed();
    Printer::state = IDLE;
}

const prCode* OxelInternalPrinter::utf8ToPrinterCode(const char* utf8Char, int)
{
    return findCode(printerCodes, int(std::size(printerCodes)), utf8Char);
}

QByteArray OxelInternalPrinter::superscriptNine(int column)
{
    return QByteArray("\x1B\x65\x02\x1B\x64\x01\x1B\x7B\x01\x1B\x21\x80") + QByteArray(turnedSpacesTo(column), ' ')
           + "6\x1B\x21\x01\x1B\x7B\x80";
}

void OxelInternalPrinter::format_xTen9L(const char* text, PrintLine& line, bool& lineEnd)
{
    const char* units = findUnits(text);
    if (!units)
        return;
    // One byte a column in this printer's code page; the W of a wide unit text is not printed.
    const QByteArray nine = superscriptNine(int(units - text) + 3);
    rewriteUnits(text, line, xTen, nine.constData());
    // The glyph moves the paper itself, so the line goes out without its line end.
    lineEnd = false;
}

int OxelInternalPrinter::getPrinterState()
{
    printerStatus = NO_REPLY;
    Packet query{};
    query.type = STATUS;
    query.length = 0;
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(binToHexStr(&query, 4)));
    replyReceived.store(false, std::memory_order_release);
    link->sendPacket(&query);
    commError = 0;
    // The query is sent once; a late reply is still taken during the next two waits.
    while (!waitForResponse()) {
        if (++commError >= MAX_COMM_ERRORS) {
            reportFault(e_fault(404), LOC_SHORT);
            return printerStatus;
        }
    }
    const int word = statusWord.load(std::memory_order_relaxed);
    printerBusy = (word & BUSY_BIT) != 0;
    printerStatus = word & STATUS_MASK;
    return printerStatus;
}

bool OxelInternalPrinter::waitForResponse()
{
    waitForReply(replyReceived, wait);
    return replyReceived.load(std::memory_order_acquire);
}

void OxelInternalPrinter::IntPrinterRecipient::receive(int, const Packet* packet)
{
    if (packet->length == 0 || (packet->type != STATUS && packet->type != RESET)) {
        reportFault(e_fault(800), LOC_SHORT);
        return;
    }
    // A reply of one byte holds only the status code.
    const int word = packet->payload[0] | (packet->length > 1 ? packet->payload[1] << 8 : 0);
    m_printer->statusWord.store(word, std::memory_order_relaxed);
    m_printer->replyReceived.store(true, std::memory_order_release);
}
