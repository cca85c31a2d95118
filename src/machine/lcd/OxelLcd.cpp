// The LCD driver: set-up, band updates, contrast and bias, reply receiver and debugging aids.
#include "machine/lcd/OxelLcd.h"

#include "Log.h"
#include "Tools.h"
#include "machine/FaultHandler.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "platform/PathRoot.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <unistd.h>

// Built in this order at program start.
LargeProFont OxelLcd::largefont;
MediumProFont OxelLcd::mediumfont;
ResultProFont OxelLcd::resultfont;
ThinMonoFont OxelLcd::thinfont;
SmallMonoFont OxelLcd::smallfont;

namespace {

// One contrast step from the value held, kept within the stepping range: a value read back from
// outside it (a board that answers 0) must not be sent on.
int steppedContrast(int held, int step)
{
    return std::clamp(held + step, int(OxelLcd::MIN_CONTRAST), int(OxelLcd::MAX_CONTRAST));
}

// A packet without payload or with one 16-bit word, laid out as the link sends it.
struct CommandPacket {
    uint16_t type;
    uint16_t length;
};
struct WordPacket {
    uint16_t type;
    uint16_t length;
    uint16_t value;
};
// The head of a band packet; the band's 160 bytes follow straight from the plane.
struct BandPacket {
    uint16_t type;
    uint16_t length;
    uint16_t firstColumn;
    uint16_t endColumn;
    uint16_t firstRow;
    uint16_t endRow;
};
static_assert(sizeof(BandPacket) == 12, "band packet head must have no padding");

constexpr int BAND_BYTES = OxelLcd::BAND_ROWS * LcdImage::BYTES_PER_ROW;

bool enabledInEnvironment(const char* variable)
{
    const QByteArray value = qgetenv(variable);
    return !value.isEmpty() && value != "0";
}

}  // namespace

OxelLcd::OxelLcd(const QString& name) : name(name), sleep(millisleep)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    // Room for a long text line, so laying one out never allocates.
    layoutGlyphs.reserve(128);
    layoutOffsets.reserve(129);
}

OxelLcd::~OxelLcd()
{
    releaseImages();
}

bool OxelLcd::init(OxelPreferences* prefs, LanguageHandler* lang)
{
    this->prefs = prefs;
    this->lang = lang;
    initialized = false;
    if (!recipient) {
        recipient = std::make_unique<lcdRecipient>(this);
        QList<int> types{QUERY_CONTRAST, QUERY_BIAS};
        link->setHandler(recipient.get(), &types);
    }
    initialize();
    // The contrast steps start from the board's own value; without a reply they start from the
    // default the member already holds.
    get_lcd_contrast();
    captureEachUpdate = enabledInEnvironment(CAPTURE_EACH_UPDATE_ENV);
    if (captureEachUpdate)
        QDir().mkpath(PathRoot::map(QString::fromLatin1(CAPTURE_EACH_UPDATE_FOLDER)));
    return true;
}

void OxelLcd::initialize()
{
    DPRINTF(LogLevel::ALL, ": %s: begin\n", CSTR(name));
    if (initialized)
        return;
    releaseImages();
    shadow1 = new LcdImage(nullptr);
    plane1 = new LcdImage(shadow1);
    shadow2 = new LcdImage(nullptr);
    plane2 = new LcdImage(shadow2);
    currentPlane = plane1;
    windepth = 0;
    windows[0] = {{0, 0, LcdImage::HEIGHT, LcdImage::WIDTH}, nullptr, nullptr, nullptr, NORMAL_DISPLAY_MODE};
    winptr = &windows[0];
    displayMode = NORMAL_DISPLAY_MODE;
    plane1->clear();
    plane2->clear();
    sendCommand(INIT_COMMAND_1);
    sendCommand(INIT_COMMAND_2);
    initialized = true;
}

void OxelLcd::reinitialize()
{
    releaseImages();
    initialized = false;
    initialize();
}

void OxelLcd::releaseImages()
{
    // Each open window keeps the planes of the level below it.
    for (WindowRecord* w = winptr; w && w->prev; w = w->prev) {
        delete w->savedPlane1;
        delete w->savedPlane2;
        w->savedPlane1 = w->savedPlane2 = nullptr;
    }
    winptr = nullptr;
    windepth = 0;
    delete plane1;
    delete plane2;
    delete shadow1;
    delete shadow2;
    plane1 = plane2 = shadow1 = shadow2 = currentPlane = nullptr;
}

void OxelLcd::update_lcd_screen()
{
    sendWord(DISPLAY_MODE, displayMode);
    int sent = update_lcd_screen(plane1, true);
    sent += update_lcd_screen(plane2, false);
    if (captureEachUpdate && sent > 0)
        captureUpdate();
}

int OxelLcd::update_lcd_screen(LcdImage* plane, bool isPlane1)
{
    int sent = 0;
    for (int band = 0; band < BANDS; ++band) {
        const int row = band * BAND_ROWS;
        if (!plane->imageIsChanged(row, BAND_ROWS))
            continue;
        BandPacket head{isPlane1 ? PLANE1_BAND : PLANE2_BAND,
                        uint16_t(sizeof(BandPacket) - 4 + BAND_BYTES),
                        0,
                        uint16_t(LcdImage::BYTES_PER_ROW),
                        uint16_t(row),
                        uint16_t(row + BAND_ROWS)};
        // Only a band the link took is known to the board; a refused one stays changed.
        if (link->sendPacketWithData(reinterpret_cast<Packet*>(&head), BAND_BYTES,
                                     plane->getImage() + row * LcdImage::BYTES_PER_ROW)) {
            plane->updateShadowRows(row, BAND_ROWS);
            ++sent;
        }
    }
    return sent;
}

bool OxelLcd::sendCommand(uint16_t type)
{
    CommandPacket packet{type, 0};
    return link->sendPacket(reinterpret_cast<Packet*>(&packet));
}

bool OxelLcd::sendWord(uint16_t type, uint16_t value)
{
    WordPacket packet{type, 2, value};
    return link->sendPacket(reinterpret_cast<Packet*>(&packet));
}

unsigned OxelLcd::get_lcd_contrast()
{
    return query(QUERY_CONTRAST, contrast);
}

unsigned OxelLcd::get_lcd_bias()
{
    return query(QUERY_BIAS, bias);
}

unsigned OxelLcd::query(uint16_t type, const std::atomic<uint16_t>& value)
{
    // A late reply to an earlier query must not answer this one.
    responseReceived.store(false, std::memory_order_release);
    CommandPacket request{type, 0};
    if (type == QUERY_CONTRAST)
        LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(binToHexStr(&request, sizeof request)));
    link->sendPacket(reinterpret_cast<Packet*>(&request));
    if (!waitForResponse())
        return NO_REPLY;
    return value.load(std::memory_order_relaxed);
}

void OxelLcd::set_lcd_contrast(unsigned value)
{
    const uint16_t word = uint16_t(value & 0xFFFF);
    LOG_CON(LogLevel::ALL,
            QStringLiteral("HERE %1").arg(QStringLiteral("p.contrast, value = %1. %2").arg(word).arg(value)));
    sendWord(SET_CONTRAST, word);
}

void OxelLcd::set_lcd_bias(unsigned value)
{
    sendWord(SET_BIAS, uint16_t(value & 0xFFFF));
}

void OxelLcd::incContrast()
{
    LOG_TRACE_BEGIN();
    const int held = contrast.load(std::memory_order_relaxed);
    const int target = steppedContrast(held, CONTRAST_STEP);
    LOG_CON(LogLevel::ALL,
            QStringLiteral("HERE %1").arg(QStringLiteral("contrast, newContrast = %1. %2").arg(held).arg(target)));
    set_lcd_contrast(unsigned(target));
    get_lcd_contrast();
    LOG_TRACE_END();
}

void OxelLcd::decContrast()
{
    LOG_TRACE_BEGIN();
    const int target = steppedContrast(contrast.load(std::memory_order_relaxed), -CONTRAST_STEP);
    set_lcd_contrast(unsigned(target));
    get_lcd_contrast();
    LOG_TRACE_END();
}

bool OxelLcd::waitForResponse()
{
    const QString rule(40, QLatin1Char('-'));
    const QString empty;
    LOG_CON_FILE(LogLevel::INFO, empty);
    LOG_CON_FILE(LogLevel::INFO, rule);
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("OxelLcd::waitForResponse(%1)").arg(name));
    LOG_CON_FILE(LogLevel::INFO, rule);
    LOG_CON_FILE(LogLevel::INFO, empty);
    int remaining = RESPONSE_TIMEOUT_MS;
    bool received;
    do {
        sleep(RESPONSE_POLL_MS);
        remaining -= RESPONSE_POLL_MS;
        received = responseReceived.load(std::memory_order_acquire);
    } while (!received && remaining > 0);
    DPRINTF(LogLevel::ALL, ": %s: %s (%d ms remaining)\n\n", CSTR(name), received ? "success" : "FAIL", remaining);
    return received;
}

void OxelLcd::lcdRecipient::receive(int, const Packet* packet)
{
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(binToHexStr(packet, short(packet->length + 4))));
    // A reply shorter than its word would leave a stale byte in the value.
    if (packet->length < 2) {
        reportFault(e_fault(800), LOC_FULL);
        return;
    }
    const uint16_t word = uint16_t(packet->payload[0] | (packet->payload[1] << 8));
    switch (packet->type) {
    case QUERY_CONTRAST:
        LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("QUERY_LCD_CONTRAST")));
        lcd->contrast.store(word, std::memory_order_relaxed);
        break;
    case QUERY_BIAS:
        LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("QUERY_LCD_BIAS")));
        lcd->bias.store(word, std::memory_order_relaxed);
        break;
    default:
        reportFault(e_fault(800), LOC_FULL);
        return;
    }
    lcd->responseReceived.store(true, std::memory_order_release);
}

void OxelLcd::screenCapture()
{
    const QString fileName =
        QStringLiteral("/mnt/usbstick/images/img%1.png").arg(captureCount, 3, 10, QLatin1Char('0'));
    ++captureCount;
    DPRINTF(LogLevel::ALL, ": %s: capture screen: %s\n", CSTR(name), CSTR(fileName));
    QFile file(PathRoot::map(fileName));
    plane1->dumpToFile(&file);
    file.close();
}

void OxelLcd::captureUpdate()
{
    const QString fileName = QString::fromLatin1(CAPTURE_EACH_UPDATE_FOLDER) +
                             QStringLiteral("lcd%1.png").arg(updateCaptureCount++, 4, 10, QLatin1Char('0'));
    QFile file(PathRoot::map(fileName));
    plane1->dumpToFile(&file);
    file.close();
}

void OxelLcd::kbwait()
{
    DPRINTF(LogLevel::ALL, "Press Enter to continue(%s)\n", CSTR(name));
    waitForEnter();
}

void OxelLcd::kbwait(const char* message)
{
    DPRINTF(LogLevel::ALL, "Press Enter to continue(%s) (%s)\n", CSTR(name), message);
    waitForEnter();
}

void OxelLcd::waitForEnter()
{
    if (!enabledInEnvironment(DEBUG_PAUSE_ENV))
        return;
    // Byte by byte, so nothing after the newline is taken from standard input.
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
}
