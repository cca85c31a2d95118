// The thermal printer behind the simulated I/O board.
#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class BoardLink;
struct BoardPacket;

// Takes the printer packets of the I/O board's link: reset (930), print data (912), whose bytes
// it keeps exactly as the program sent them (the link has already undone the frame's escape
// doubling), and status queries (929), which it answers with a status word (bits 0-7 the status
// code, bit 8 busy) as the switches script it. A data packet of twelve line ends, the driver's
// form feed, finishes a job: its bytes, from the end of the job before through the form feed,
// go to the job handler. The responders and the handler run on the link's thread, late replies
// go out from the printer's own thread; the owner stops the link before this object goes.
class SimInternalPrinter {
public:
    static constexpr uint16_t PRINT_DATA = 912;
    static constexpr uint16_t STATUS = 929;
    static constexpr uint16_t RESET = 930;
    // Status codes.
    static constexpr int NOT_READY = 0;
    static constexpr int HEAD_UP = 1;
    static constexpr int PAPER_OUT = 2;
    static constexpr int PAPER_NEAR_END = 3;
    static constexpr int NORMAL = 4;
    static constexpr int HEAD_TEMPERATURE = 5;
    static constexpr int HEAD_VOLTAGE = 6;
    static constexpr int HARDWARE_ERROR = 7;
    static constexpr int BUSY_BIT = 0x100;
    // The paper advance that ends a printout.
    static constexpr int FORM_FEED_LINES = 12;

    // How the printer answers status queries; the defaults answer at once, idle and normal.
    // Times are on the printer's clock: real milliseconds unless a test sets a clock of its own.
    struct Faults {
        // The status code of every reply.
        int status = NORMAL;
        // This many replies carry the busy bit, then none.
        int busyReplies = 0;
        // Queries go unanswered.
        bool silent = false;
        // Each reply goes out this long after its query.
        int lateReplyMs = 0;
    };

    using Clock = std::function<std::chrono::milliseconds()>;
    using JobHandler = std::function<void(const QByteArray& job)>;

    explicit SimInternalPrinter(BoardLink& link);
    ~SimInternalPrinter();
    SimInternalPrinter(const SimInternalPrinter&) = delete;
    SimInternalPrinter& operator=(const SimInternalPrinter&) = delete;

    void setFaults(const Faults& faults);
    Faults faults() const;
    // The time late replies are due by; a steady real-time clock until set.
    void setClock(Clock clock);
    // Receives every finished job; none until set.
    void setJobHandler(JobHandler handler);

    // Print data received since the last finished job.
    QByteArray pendingJob() const;
    int resets() const;
    int queries() const;

private:
    struct HeldReply {
        std::chrono::milliseconds due;
        uint16_t word;
    };

    void takeData(const BoardPacket& packet);
    void answer();
    void sendStatus(uint16_t word);
    // Sends each held reply once the clock reaches its time.
    void runLateReplies();

    BoardLink& m_link;
    mutable std::mutex m_lock;
    std::condition_variable m_heldChanged;
    Faults m_faults;
    Clock m_clock;
    JobHandler m_jobHandler;
    QByteArray m_job;
    int m_resets = 0;
    int m_queries = 0;
    std::deque<HeldReply> m_held;
    bool m_stopping = false;
    std::thread m_lateSender;
};
