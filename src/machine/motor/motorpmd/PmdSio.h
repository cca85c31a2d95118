// The serial link to the motion chip: one thread that runs one command sequence at a time.
#pragma once

#include "machine/Gpio.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ctime>
#include <functional>
#include <poll.h>
#include <thread>

class PmdCommand;
class PmdCmdSequence;

// Owns the chip's serial line and its two control lines. The drive posts a sequence into a
// one-slot mailbox with send() and watches isPending(); the thread writes each command's frame,
// collects the reply with 60 ms polls, drains the line, resynchronises and retries a failed
// command once, and raises faults 201 (port), 202 (synchronisation), 204 (no reply) and 205 (poll
// error). The 60 ms are read on the link's clock, which the port is polled against in short slices.
class PmdSio {
public:
    // Seconds; only differences are used.
    using Clock = std::function<double()>;
    static constexpr int POLL_MS = 60;
    // How long one poll of the port waits before the clock is read again.
    static constexpr int POLL_SLICE_MS = 10;
    static constexpr int READ_MAX = 64;
    static constexpr int SYNC_ZEROS = 10;
    static constexpr int IDLE_WAIT_MS = 15000;
    static constexpr int ATTEMPTS = 2;
    // The longest a drain after a failed command reads before the synchronisation goes ahead.
    static constexpr int DRAIN_LIMIT_MS = 1000;
    static constexpr int STATISTICS_POLLS = 400;
    // Set (not "0") to make a poll error wait for Enter on standard input; off by default.
    static constexpr const char* DEBUG_PAUSE_ENV = "OXEL_DEBUG_PAUSE";

    // What opens the port (as open(2)) and the control lines' files (as std::fopen): the system's
    // calls, unless a test records what would be opened.
    using PortOpener = std::function<int(const char* device, int flags)>;
    struct Openers {
        PortOpener port;
        Gpio::FileOpener lineFile;
    };

    // Opens `path` (an instrument path, through Platform::devicePath: never the host's device in
    // a simulated run) and drives the control lines high; start() then runs the thread.
    // `clock` times the polls (by default the monotonic clock).
    PmdSio(const char* name, const char* path, Clock clock = nullptr, Openers openers = {});
    // Stops the thread, then closes the port.
    virtual ~PmdSio();
    PmdSio(const PmdSio&) = delete;
    PmdSio& operator=(const PmdSio&) = delete;

    // Starts the thread (with the creator's priority).
    void start();
    // Returns once the thread has ended (after stop()).
    void wait();

    // Posts `sequence` unless one is pending; main thread.
    bool send(PmdCmdSequence* sequence);
    // True at once when nothing is pending, else whether the sequence finished within `ms`.
    bool await(int ms);
    // True from a successful send until the thread has finished that sequence.
    bool isPending() const { return commandPending.load(); }
    // Asks the thread to end; a sequence it is running or holds is failed. Returns at once.
    void stop();
    // Whether the last synchronisation got the chip's answer.
    bool isSynchronized() const { return synchronized.load(); }
    // Discards both directions of the port's kernel buffers.
    void flush();

protected:
    void run();
    // Waits up to `timeoutMs` of real time for data on the port, as poll(2) answers.
    virtual int pollPort(int timeoutMs);

private:
    void openPort();
    // Polls the port until data comes, poll fails or `timeoutMs` have passed on the clock (0),
    // as poll(2) answers; ends early (0) once stop() is called.
    int waitForData(int timeoutMs);
    // Reads and drops what the chip still sends until the line has been quiet for one poll, at
    // most DRAIN_LIMIT_MS: replies to the rest of a refused batch would otherwise be taken for the
    // synchronisation's answer while a zero byte of it waits half a frame in the chip.
    void drain();
    bool sync();
    bool issue(PmdCommand* command);
    void issue(PmdCmdSequence* sequence);
    bool receive(PmdCommand* command);
    void kbwait(const char* why);
    void measurePollWaitTime(const timespec& start, const timespec& end);
    bool stopping() const { return stopRequested.load(); }

    const char* name;
    const char* path;
    const Clock clock;
    const PortOpener openDevice;
    int fd = -1;
    QByteArray sendBuffer;
    QByteArray receiveBuffer;
    std::atomic<bool> synchronized{false};
    pollfd pollDescriptor{};
    PmdCmdSequence* pendingSequence = nullptr;
    // Read by the drive without the lock as its busy test.
    std::atomic<bool> commandPending{false};
    std::atomic<bool> stopRequested{false};
    // The operator pause after a poll error, chosen at construction.
    const bool operatorPause;
    std::mutex mutex;
    std::condition_variable commandPosted;
    std::condition_variable commandDone;
    Gpio pc5;
    Gpio pc6;
    long long totalPollWait = 0;
    long long maxPollWait = 0;
    int pollCount = 0;
    std::thread thread;
};
