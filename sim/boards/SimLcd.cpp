// The simulated I/O board's LCD: band, mode, contrast and bias packets, and its picture on change.
#include "boards/SimLcd.h"

#include "boards/BoardLink.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// A little-endian word at word index `index`; callers check the payload length first.
uint16_t wordAt(const BoardPacket& packet, int index)
{
    return uint16_t(packet.payload[size_t(2 * index)] | (packet.payload[size_t(2 * index + 1)] << 8));
}

}  // namespace

SimLcd::SimLcd(BoardLink& link) : m_link(link)
{
    m_screen.contrast = DEFAULT_CONTRAST;
    m_screen.bias = DEFAULT_BIAS;
    m_link.respond(INIT_COMMAND_1, [this](const BoardPacket&) { reset(); });
    m_link.respond(DISPLAY_MODE, [this](const BoardPacket& p) { takeDisplayMode(p); });
    m_link.respond(PLANE1_BAND, [this](const BoardPacket& p) { takeBand(p, 1); });
    m_link.respond(PLANE2_BAND, [this](const BoardPacket& p) { takeBand(p, 2); });
    m_link.respond(SET_CONTRAST, [this](const BoardPacket& p) { setWord(p, &SimLcdScreen::contrast); });
    m_link.respond(SET_BIAS, [this](const BoardPacket& p) { setWord(p, &SimLcdScreen::bias); });
    m_link.respond(QUERY_CONTRAST, [this](const BoardPacket&) { answer(QUERY_CONTRAST, &SimLcdScreen::contrast); });
    m_link.respond(QUERY_BIAS, [this](const BoardPacket&) { answer(QUERY_BIAS, &SimLcdScreen::bias); });
}

// The writer thread exists only once a picture path or text handler has been set, so it may not be
// joinable.
SimLcd::~SimLcd()
{
    {
        std::lock_guard locker(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

SimLcdScreen SimLcd::screen() const
{
    std::lock_guard locker(m_lock);
    return m_screen;
}

// Setting a path marks the screen dirty, so the current picture is written once even without a
// change. An empty path leaves any running writer as it is.
void SimLcd::setPngOnChange(const QString& path)
{
    std::lock_guard locker(m_lock);
    m_pngPath = path;
    if (!path.isEmpty())
        wakeWriter();
}

// Clearing the last text makes the next pass report the screen text even if it is unchanged.
void SimLcd::setTextOnChange(std::function<void(const QString&)> handler)
{
    std::lock_guard locker(m_lock);
    m_textHandler = std::move(handler);
    m_lastText.clear();
    if (m_textHandler)
        wakeWriter();
}

// Called with m_lock held. The thread starts on first use and blocks on the lock until the caller
// releases it.
void SimLcd::wakeWriter()
{
    m_dirty = true;
    if (!m_writer.joinable())
        m_writer = std::thread(&SimLcd::writeOnChange, this);
    m_wake.notify_all();
}

// The payload is four words, 0, BYTES_PER_ROW, the first row and the first row + 8, followed by
// the band's bytes. The first row must be a multiple of 8 with all eight rows on the screen. For
// example, rows 16 to 24 carry 0, BYTES_PER_ROW, 16, 24. A band equal to what is stored causes no
// change.
void SimLcd::takeBand(const BoardPacket& packet, int plane)
{
    const bool sized = packet.payload.size() == size_t(BAND_PAYLOAD);
    // -1 only when the size is wrong, and then the size test already rejects the packet.
    const int firstRow = sized ? wordAt(packet, 2) : -1;
    if (!sized || wordAt(packet, 0) != 0 || wordAt(packet, 1) != SimLcdScreen::BYTES_PER_ROW || firstRow % 8 != 0 ||
        firstRow > SimLcdScreen::HEIGHT - 8 || wordAt(packet, 3) != firstRow + 8) {
        std::fprintf(stderr, "simulated LCD: band packet %04x of %zu bytes ignored\n", packet.type,
                     packet.payload.size());
        return;
    }
    std::lock_guard locker(m_lock);
    auto& bytes = plane == 1 ? m_screen.plane1 : m_screen.plane2;
    unsigned char* band = bytes.data() + firstRow * SimLcdScreen::BYTES_PER_ROW;
    const unsigned char* data = packet.payload.data() + 8;
    const size_t length = size_t(BAND_PAYLOAD - 8);
    if (std::memcmp(band, data, length) == 0)
        return;
    std::memcpy(band, data, length);
    // A band of plane 2 shows only while the screen blinks.
    if (plane == 1 || m_screen.blinking())
        changed();
}

// Only a new mode counts as a change.
void SimLcd::takeDisplayMode(const BoardPacket& packet)
{
    if (packet.payload.size() < 2) {
        std::fprintf(stderr, "simulated LCD: display mode packet without its word ignored\n");
        return;
    }
    std::lock_guard locker(m_lock);
    const uint16_t mode = wordAt(packet, 0);
    if (mode == m_screen.displayMode)
        return;
    m_screen.displayMode = mode;
    changed();
}

// Contrast and bias survive a reset. The change is reported even when the screen was already
// blank.
void SimLcd::reset()
{
    std::lock_guard locker(m_lock);
    m_screen.plane1.fill(0);
    m_screen.plane2.fill(0);
    m_screen.displayMode = SimLcdScreen::NORMAL_MODE;
    changed();
}

// Contrast and bias do not count as a change of the picture.
void SimLcd::setWord(const BoardPacket& packet, uint16_t SimLcdScreen::*field)
{
    if (packet.payload.size() < 2) {
        std::fprintf(stderr, "simulated LCD: packet %04x without its word ignored\n", packet.type);
        return;
    }
    std::lock_guard locker(m_lock);
    m_screen.*field = wordAt(packet, 0);
}

// The reply uses the query's own packet type, low byte first.
void SimLcd::answer(uint16_t type, uint16_t SimLcdScreen::*field)
{
    uint16_t value;
    {
        std::lock_guard locker(m_lock);
        value = m_screen.*field;
    }
    const char reply[2] = {char(value & 0xFF), char(value >> 8)};
    m_link.send(type, QByteArray(reply, 2));
}

void SimLcd::setChangeListener(std::function<void()> listener)
{
    std::lock_guard locker(m_lock);
    m_changeListener = std::move(listener);
}

// Runs with m_lock held, so the listener must not call back into SimLcd methods that take the
// lock. The writer is woken only when there is a picture path or a text handler.
void SimLcd::changed()
{
    if (m_changeListener)
        m_changeListener();
    if (m_pngPath.isEmpty() && !m_textHandler)
        return;
    m_dirty = true;
    m_wake.notify_all();
}

// Each change restarts the SETTLE_MS wait, and output happens only once the line is quiet. The
// screen is copied under the lock and written outside it. The PNG is written on every pass, but
// the text is reported only when it differs from the last text reported.
void SimLcd::writeOnChange()
{
    std::unique_lock locker(m_lock);
    for (;;) {
        m_wake.wait(locker, [this] { return m_dirty || m_stopping; });
        // Wait until the line has been quiet for a while, so a whole update lands in one picture.
        while (m_dirty && !m_stopping) {
            // Cleared before the wait, so a change during the wait sets it again and another
            // settle round follows.
            m_dirty = false;
            m_wake.wait_for(locker, std::chrono::milliseconds(SETTLE_MS), [this] { return m_dirty || m_stopping; });
        }
        if (m_stopping)
            return;
        const SimLcdScreen snapshot = m_screen;
        const QString path = m_pngPath;
        const std::function<void(const QString&)> textHandler = m_textHandler;
        QString text;
        if (textHandler) {
            text = SimLcdPicture::text(snapshot);
            if (text == m_lastText)
                text.clear();
            else
                m_lastText = text;
        }
        // Unlocked while writing, so packets keep being handled. Changes in the meantime set
        // m_dirty and cause another pass.
        locker.unlock();
        QString error;
        if (!path.isEmpty() && !SimLcdPicture::writePng(snapshot, path, &error))
            std::fprintf(stderr, "simulated LCD: cannot write %s: %s\n", path.toLocal8Bit().constData(),
                         error.toLocal8Bit().constData());
        if (!text.isEmpty())
            textHandler(text);
        locker.lock();
    }
}
