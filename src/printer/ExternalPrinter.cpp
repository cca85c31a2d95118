// The driver of the optional PCL printer on the parallel port.
#include "printer/ExternalPrinter.h"

#include "Log.h"
#include "platform/Platform.h"

#include <QFileInfo>

#include <cstring>
#include <iterator>
#include <utility>

// Carriage return then line feed; linefeed_char hands this pair out as this printer's line end.
const char ExternalPrinter::lf[] = "\r\n";
// rewriteUnits writes this into the line, then format_xTen9L swaps the two markers for PCL font
// and position changes, so only the 9 comes out small and raised.
const char ExternalPrinter::xTen9L[] = "x10<ss>9</ss>/";
// initialize maps this through Platform::devicePath into `path`; deviceExists checks that mapped
// path, not this one.
const QString ExternalPrinter::DEVICE_PATH = QStringLiteral("/dev/lp0");

namespace {

// The page setup of every printout, in order (HP PCL 5): reset; one black plane; 300 units per
// inch; A4 at 6 lines per inch; 66 lines with a top margin of 2; left margin at column 10;
// Roman-8 for both fonts; both fonts Courier, upright, bold, fixed spacing; the text font 10
// characters per inch at 18 points, the superscript font 14 per inch at 6 points; text font on.
const char* const SETUP_STRINGS[] = {
    "\033E",       "\033*r1U",    "\033&u300D",   "\033&l0m26a6D", "\033&l66p2E", "\033&a10L",
    "\033(8U",     "\033)8U",     "\033(s4099T",  "\033(s0S",      "\033(s3B",    "\033(s0P",
    "\033)s4099T", "\033)s0S",    "\033)s3B",     "\033)s0P",      "\033(s10H",   "\033(s18V",
    "\033)s14H",   "\033)s6V",    "\033\017",
};

// Matched by strncmp over their lengths without the terminator (4 and 5 bytes), and skipped by the
// same lengths once replaced.
const char START_MARKER[] = "<ss>";
const char STOP_MARKER[] = "</ss>";

}  // namespace

ExternalPrinter::ExternalPrinter()
{
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

ExternalPrinter::~ExternalPrinter() = default;

bool ExternalPrinter::deviceExists() const
{
    // An empty path counts as missing, so before initialize has run, setup fails and print drops
    // its bytes with state OFFLINE.
    return !path.isEmpty() && QFileInfo::exists(path);
}

void ExternalPrinter::initialize()
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Begin"));
    path = Platform::devicePath(DEVICE_PATH);
    if (deviceExists()) {
        Printer::state = IDLE;
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("External Printer at %1 does exist.").arg(path));
    } else {
        Printer::state = OFFLINE;
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("External Printer at %1 does NOT exist.").arg(path));
    }
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("End"));
}

bool ExternalPrinter::setup()
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Begin"));
    if (!deviceExists()) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("External Printer at %1 does NOT exist! ").arg(path));
        Printer::state = OFFLINE;
        return false;
    }
    // A printout made of several calls sets up again while the device is still open.
    QString error;
    // The open is skipped when the device is already open, so a second setup within one printout
    // keeps the same handle.
    if (!m_device.isOpen() && !m_device.open(path, &error)) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("External Printer at %1 does not open: %2").arg(path, error));
        Printer::state = OFFLINE;
        return false;
    }
    Printer::state = PRINTING;
    format = 2;
    // Cleared here so a new printout writes again after an earlier one failed; print_end reads it
    // to choose between IDLE and OFFLINE.
    m_writeFailed = false;
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("External Printer at %1 does exist.").arg(path));
    // exchange empties m_held before printing it, so held bytes go out once, and ahead of the page
    // setup.
    const QByteArray held = std::exchange(m_held, QByteArray());
    print(unsigned(held.size()), reinterpret_cast<const unsigned char*>(held.constData()));
    for (const char* command : SETUP_STRINGS)
        print(command);
    return true;
}

void ExternalPrinter::print(unsigned int n, const unsigned char* bytes)
{
    if (!deviceExists()) {
        Printer::state = OFFLINE;
        return;
    }
    const char* data = reinterpret_cast<const char*>(bytes);
    if (!m_device.isOpen()) {
        // The node exists but is closed, so the bytes wait in m_held for the next setup. With the
        // node missing they were dropped above instead.
        m_held.append(data, qsizetype(n));
        return;
    }
    // The printout already failed: the rest of it is dropped rather than waited on again.
    if (m_writeFailed)
        return;
    QString error;
    // On the first refused write the flag stops every later write of this printout, and the state
    // stays OFFLINE through print_end.
    if (!m_device.write(data, qsizetype(n), &error)) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("External Printer at %1: write failed: %2").arg(path, error));
        m_writeFailed = true;
        Printer::state = OFFLINE;
    }
}

void ExternalPrinter::print(const char* text)
{
    print(unsigned(std::strlen(text)), reinterpret_cast<const unsigned char*>(text));
}

void ExternalPrinter::formFeed()
{
    // One form feed byte (0x0C) ejects the page; the copy gives print a byte address to point at.
    const char feed = ff;
    print(1, reinterpret_cast<const unsigned char*>(&feed));
}

void ExternalPrinter::print_end()
{
    formFeed();
    // Closing before hardReset makes its ESC E land in m_held, so the reset is sent at the start
    // of the next setup.
    m_device.close();
    Printer::state = m_writeFailed ? OFFLINE : IDLE;
    hardReset();
}

void ExternalPrinter::hardReset()
{
    LOG_FILE(LogLevel::TRACE, QStringLiteral("Begin"));
    print("\033E");
    LOG_FILE(LogLevel::TRACE, QStringLiteral("End"));
}

void ExternalPrinter::print_ZUBOXEL()
{
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("GRAPHICS ARE NOT SUPPORTED ON THE EXTERNAL PRINTER"));
    // Prints the words in place of the logo.
    print_text(true, "ZUB OXEL");
}

int ExternalPrinter::getPrintOutWidth()
{
    return PRINT_WIDTH;
}

const char* ExternalPrinter::linefeed_char()
{
    return lf;
}

const prCode* ExternalPrinter::utf8ToPrinterCode(const char* utf8Char, int)
{
    // The length argument is ignored; findCode searches all 20 entries of the Roman-8 table by the
    // UTF-8 text.
    return findCode(printerCodes, int(std::size(printerCodes)), utf8Char);
}

void ExternalPrinter::format_xTen9L(const char* text, PrintLine& line, bool&)
{
    // lineEnd is left as it is. Example: "x10<ss>9</ss>/" becomes "x10", ESC SO, ESC&a-50V, "9",
    // ESC&a+50V, ESC SI, "/".
    rewriteUnits(text, line, xTen9L, "");
    PrintLine printed;
    // A copy is built because each marker is replaced by a longer escape sequence; all other bytes
    // are copied one by one.
    for (const char* at = line.text; *at != '\0';) {
        if (is_start_superScript(at)) {
            beginSuperScript(printed);
            at += std::strlen(START_MARKER);
        } else if (is_stop_superScript(at)) {
            stopSuperScript(printed);
            at += std::strlen(STOP_MARKER);
        } else {
            printed.append(*at++);
        }
    }
    line = printed;
}

void ExternalPrinter::beginSuperScript(PrintLine& line)
{
    // ESC SO switches to the secondary (small) font set up in SETUP_STRINGS, then the position
    // moves 50 decipoints up. stopSuperScript undoes both in reverse order.
    line.append("\033\016");
    line.append("\033&a-50V");
}

void ExternalPrinter::stopSuperScript(PrintLine& line)
{
    line.append("\033&a+50V");
    line.append("\033\017");
}

bool ExternalPrinter::is_start_superScript(const char* text)
{
    // strncmp stops at the first difference or at the end of the text, so a text shorter than the
    // marker is not read past its end.
    return std::strncmp(text, START_MARKER, std::strlen(START_MARKER)) == 0;
}

bool ExternalPrinter::is_stop_superScript(const char* text)
{
    return std::strncmp(text, STOP_MARKER, std::strlen(STOP_MARKER)) == 0;
}
