// The board's side of a board link on a pseudo-terminal.
#pragma once

#include "boards/BoardFaults.h"
#include "boards/BoardFrame.h"
#include "boards/PtyPort.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Speaks the board link as a board does, on the master of its own pty: one thread drains
// everything the program writes, decodes the frames and calls the responder registered for each
// packet type; frames the board sends are queued and written by the same thread, so a late or
// split frame never stops the draining.
class BoardLink {
public:
    using Responder = std::function<void(const BoardPacket&)>;

    // Opens the pty for `devicePath` ("/dev/ttyACM0", under the path root) and starts the thread.
    explicit BoardLink(const QString& devicePath);
    // Stops the thread, closes the pty and removes the device link.
    ~BoardLink();

    // Stops the thread that drains the line and runs the responders; no responder runs after it
    // returns. The destructor calls it; a board whose responders use its own state calls it first.
    void stop();
    BoardLink(const BoardLink&) = delete;
    BoardLink& operator=(const BoardLink&) = delete;

    bool isOpen() const { return m_pty.isOpen(); }
    QString linkPath() const { return m_pty.linkPath(); }

    // Makes `responder` handle every packet of `type` (on the link's thread), replacing any
    // earlier one; a packet of a type without a responder is ignored.
    void respond(uint16_t type, Responder responder);
    // Sends one packet, as the fault switches shape it. Any thread.
    void send(uint16_t type, const QByteArray& payload);
    // Writes bytes as they are, outside any frame and past the switches (broken frames, noise).
    void sendRaw(const QByteArray& bytes);

    void setFaults(const BoardFaults& faults);
    BoardFaults faults() const;
    // Closes the board's end of the line for good, as an unplugged board would; returns once it
    // is closed.
    void closePort();
    bool isClosed() const { return m_closed.load(); }

private:
    using Clock = std::chrono::steady_clock;
    // Bytes to write no earlier than their due time, in order.
    struct Pending {
        Clock::time_point due;
        QByteArray bytes;
    };

    void run();
    void queue(QByteArray bytes, Clock::time_point due);
    void readAndDispatch();
    void dispatch(const BoardPacket& packet);
    // Writes what is due, as far as the pty takes it.
    void writeDue();
    int pollTimeout(bool* wantWrite);
    void wake();

    PtyPort m_pty;
    BoardFrameDecoder m_decoder;

    mutable std::mutex m_registryLock;
    QHash<uint16_t, Responder> m_responders;

    mutable std::mutex m_lock;  // guards the switches and the outbox
    std::condition_variable m_closedCondition;
    BoardFaults m_faults;
    std::deque<Pending> m_outbox;
    int m_sentOfHead = 0;
    bool m_closeRequested = false;

    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_stopping{false};
    int m_wakeFd = -1;
    std::thread m_thread;
};
