// Test fixture for the LCD driver: the driver on a real link to a board end that records packets.
#pragma once

#include "machine/link/LinkFixture.h"

#include "boards/BoardLink.h"
#include "machine/FaultHandler.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// The I/O board's end of the line as a recorder: keeps every LCD packet the program sends, in
// order, and answers contrast and bias queries with a payload the test chooses (or not at all).
class RecordingLcdBoard {
public:
    // A packet type the program sends after the packets under test: once it has arrived, every
    // packet sent before it has arrived too.
    static constexpr uint16_t MARKER = 0x0001;

    struct Sent {
        uint16_t type;
        QByteArray payload;
    };

    RecordingLcdBoard() : link(QStringLiteral("/dev/ttyACM0"))
    {
        for (const uint16_t type : {OxelLcd::INIT_COMMAND_1, OxelLcd::INIT_COMMAND_2, OxelLcd::DISPLAY_MODE,
                                    OxelLcd::PLANE1_BAND, OxelLcd::PLANE2_BAND, OxelLcd::SET_CONTRAST,
                                    OxelLcd::SET_BIAS, MARKER})
            link.respond(type, [this](const BoardPacket& p) { record(p); });
        for (const uint16_t type : {OxelLcd::QUERY_CONTRAST, OxelLcd::QUERY_BIAS})
            link.respond(type, [this](const BoardPacket& p) {
                record(p);
                std::optional<QByteArray> reply;
                {
                    std::lock_guard locker(lock);
                    reply = queryReply;
                }
                if (reply)
                    link.send(p.type, *reply);
            });
    }
    ~RecordingLcdBoard() { link.stop(); }

    // The payload of every later query reply; nullopt: queries go unanswered.
    void answerQueries(std::optional<QByteArray> payload)
    {
        std::lock_guard locker(lock);
        queryReply = std::move(payload);
    }
    // Waits for the marker packet the program sent last; false only on a hang.
    bool waitForMarker(int timeoutMs = HANG_BOUND_MS)
    {
        std::unique_lock locker(lock);
        const int wanted = ++markersAwaited;
        return changed.wait_for(locker, std::chrono::milliseconds(timeoutMs), [&] { return markers >= wanted; });
    }
    // The LCD packets received so far, markers left out.
    QList<Sent> packets() const
    {
        std::lock_guard locker(lock);
        // A list of its own: a shared copy would be released outside the lock, and the link's
        // thread, seeing the list unshared, moves its elements while the test still reads them.
        return QList<Sent>(received.cbegin(), received.cend());
    }
    QList<uint16_t> types() const
    {
        QList<uint16_t> result;
        for (const Sent& sent : packets())
            result.append(sent.type);
        return result;
    }
    void forget()
    {
        std::lock_guard locker(lock);
        received.clear();
    }

    BoardLink link;

private:
    void record(const BoardPacket& p)
    {
        std::lock_guard locker(lock);
        if (p.type == MARKER)
            ++markers;
        else
            received.append({p.type, QByteArray(reinterpret_cast<const char*>(p.payload.data()),
                                                 qsizetype(p.payload.size()))});
        changed.notify_all();
    }

    mutable std::mutex lock;
    std::condition_variable changed;
    QList<Sent> received;
    int markers = 0;
    int markersAwaited = 0;
    std::optional<QByteArray> queryReply = QByteArray("\xB4\x00", 2);
};

// 16-bit little-endian words as bytes.
inline QByteArray words(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values) {
        bytes.append(char(value & 0xFF));
        bytes.append(char((value >> 8) & 0xFF));
    }
    return bytes;
}

// A driver on the I/O-board link to a recording board. The driver is declared first, so it goes
// last, once the link's thread has stopped.
struct LcdRig {
    LcdRig() : prefs(QStringLiteral("prefs")), lcd(QStringLiteral("lcd")), program(QStringLiteral("sio"))
    {
        lang.init(&prefs);
        lcd.link = program.link.get();
    }
    // Returns once the board has everything the driver sent so far.
    void sync()
    {
        ASSERT_TRUE(program.send(RecordingLcdBoard::MARKER, QByteArray()));
        ASSERT_TRUE(board.waitForMarker());
    }
    // The packets the driver sent since the board last forgot, once they have all arrived.
    QList<RecordingLcdBoard::Sent> sent()
    {
        sync();
        return board.packets();
    }

    OxelPreferences prefs;
    LanguageHandler lang;
    OxelLcd lcd;
    RecordingLcdBoard board;
    ProgramLink program;
};

// An initialised driver on its link, with the board's packets of the start forgotten.
class LcdOnBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        FaultHandler::Instance()->clear_fault();
        ASSERT_TRUE(board.link.isOpen());
        ASSERT_TRUE(rig.program.connected);
        // Waits pass in real time, but a query with a reply ends at its first wait.
        lcd.setSleepFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
        lcd.init(&rig.prefs, &rig.lang);
        rig.sync();
        board.forget();
    }
    QList<RecordingLcdBoard::Sent> sent() { return rig.sent(); }
    // Lets everything sent so far arrive, then forgets it.
    void forgetSent()
    {
        rig.sync();
        board.forget();
    }
    // The first rows of the bands of `type` among `packets`, in order.
    static QList<int> bandRows(const QList<RecordingLcdBoard::Sent>& packets, uint16_t type)
    {
        QList<int> rows;
        for (const auto& p : packets)
            if (p.type == type)
                rows.append(uint8_t(p.payload[4]) | (uint8_t(p.payload[5]) << 8));
        return rows;
    }
    // Makes the driver's waits free: each counts, none sleeps.
    void countWaits()
    {
        lcd.setSleepFunction([this](int ms) { waitedMs += ms; });
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    LcdRig rig;
    OxelLcd& lcd = rig.lcd;
    RecordingLcdBoard& board = rig.board;
    ProgramLink& program = rig.program;
    std::atomic<int> waitedMs{0};
};
