// The simulated I/O board's LCD: its planes filled by band packets, display mode, contrast, bias.
#pragma once

#include "boards/SimLcdPicture.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class BoardLink;
struct BoardPacket;

// Takes the LCD packets the program sends on the I/O board's link and keeps what the panel
// shows. The first initialisation command resets the controller (both planes blank, display
// mode 1); the second changes nothing visible. Contrast and bias queries are answered with the
// last value set, or the defaults below before any. Malformed packets are reported on standard
// error and ignored. The responders run on the link's thread; the owner stops the link before
// this object goes.
class SimLcd {
public:
    static constexpr uint16_t INIT_COMMAND_1 = 0x0391;
    static constexpr uint16_t DISPLAY_MODE = 0x03AC;
    static constexpr uint16_t PLANE1_BAND = 0x0392;
    static constexpr uint16_t PLANE2_BAND = 0x03AB;
    static constexpr uint16_t SET_CONTRAST = 0x0398;
    static constexpr uint16_t QUERY_CONTRAST = 0x0399;
    static constexpr uint16_t SET_BIAS = 0x039A;
    static constexpr uint16_t QUERY_BIAS = 0x039B;
    // The middle of the program's contrast steps, and a bias of 1/13, near the best ratio for a
    // panel driven at 1/160 duty.
    static constexpr uint16_t DEFAULT_CONTRAST = 180;
    static constexpr uint16_t DEFAULT_BIAS = 13;
    // A band packet: four words (columns 0 and 20, first and end row), then 8 rows of 20 bytes.
    static constexpr int BAND_PAYLOAD = 8 + 8 * SimLcdScreen::BYTES_PER_ROW;
    // How long the line must have been quiet before a changed screen is written out, so one
    // update's bands give one picture.
    static constexpr int SETTLE_MS = 30;

    explicit SimLcd(BoardLink& link);
    ~SimLcd();
    SimLcd(const SimLcd&) = delete;
    SimLcd& operator=(const SimLcd&) = delete;

    SimLcdScreen screen() const;
    // From now on writes the screen as a PNG to `path` (a host path) at once and after every
    // change; an empty path stops it.
    void setPngOnChange(const QString& path);
    // Called on the link's thread after every visible change, with the LCD's state locked: keep it
    // short and never call back into the LCD. An empty function stops it.
    void setChangeListener(std::function<void()> listener);
    // From now on hands the screen as text (SimLcdPicture::text) to `handler` at once and after
    // every change that alters the text; the handler runs on the writer thread.
    void setTextOnChange(std::function<void(const QString&)> handler);

private:
    void takeBand(const BoardPacket& packet, int plane);
    void takeDisplayMode(const BoardPacket& packet);
    void reset();
    void setWord(const BoardPacket& packet, uint16_t SimLcdScreen::*field);
    void answer(uint16_t type, uint16_t SimLcdScreen::*field);
    // Called with m_lock held after a visible change.
    void changed();
    // Called with m_lock held: wakes the writer for the current screen, starting it if need be.
    void wakeWriter();
    // The thread that writes the PNG once a change has settled.
    void writeOnChange();

    BoardLink& m_link;
    mutable std::mutex m_lock;
    SimLcdScreen m_screen;

    std::condition_variable m_wake;
    QString m_pngPath;
    std::function<void()> m_changeListener;
    std::function<void(const QString&)> m_textHandler;
    QString m_lastText;
    bool m_dirty = false;
    bool m_stopping = false;
    std::thread m_writer;
};
