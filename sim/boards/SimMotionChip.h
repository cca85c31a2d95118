// The simulated motion chip on the serial line "/dev/ttyS2", moving its rotor model.
#pragma once

#include "boards/PriorityInheritMutex.h"
#include "boards/PtyPort.h"
#include "boards/SimChipRotor.h"
#include "boards/SimMotorDrive.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <termios.h>

// Fault switches of the simulated chip.
struct SimChipFaults {
    // No reply to any command (the synchronisation is still answered).
    bool silent = false;
    // No 00 00 answer to the synchronisation frame.
    bool noSyncAnswer = false;
    // An error status for frames of this opcode (-1: none), `errorCount` times (-1: always).
    int errorOpcode = -1;
    int errorCount = -1;
    // Replies to this opcode (-1: none) lack their last data byte.
    int shortOpcode = -1;
    // Replies carry a wrong checksum.
    bool badChecksum = false;
    // Event-status bits of standing conditions: raised now and whenever chip time passes while
    // set; like the rotor's own bits they stay until reset.
    uint16_t eventBits = 0;
    // The rotor runs this much faster (or, negative, slower) at a commanded velocity.
    double speedOffsetRpm = 0;
    // The rotor does not move while the profile runs on: a move never completes and the position
    // error grows, past the error limit raising the motion-error event.
    bool stall = false;
    // The index mark is never captured.
    bool indexLost = false;
    // Each reading of the actual position alternates between the rotor's place and this many
    // counts beyond it, as a rotor rocking in its bearings while it stands.
    int rockCounts = 0;
};

// Speaks the chip's serial frames on the master of its pty: each frame (00, checksum, 00,
// opcode, data) is checked and answered with status, checksum and the reply data, and the
// synchronisation frame of four zero bytes with 00 00. The replies after a refused frame come a
// moment after the refusal. Commands move the rotor model, whose
// time is the given clock (seconds of chip time; by default the real time at the simulator's
// time scale), advanced before each frame. Tells an observer where a move ended and when a
// spin came to rest, in order, on a thread of its own: the scene the observer renders can take
// longer than the program waits for a reply, and a real chip answers while the camera's view
// changes. Until the observer has been told, the rotor reads as still moving, so the program
// photographs the rotor only once its scene is in place.
class SimMotionChip {
public:
    using Clock = std::function<double()>;
    static constexpr const char* DEVICE = "/dev/ttyS2";

    explicit SimMotionChip(Clock clock = nullptr, const QString& devicePath = QString::fromLatin1(DEVICE));
    // Stops the thread, tells the observer what it has not yet been told, then closes the pty and
    // removes the link.
    ~SimMotionChip();
    SimMotionChip(const SimMotionChip&) = delete;
    SimMotionChip& operator=(const SimMotionChip&) = delete;

    bool isOpen() const { return m_pty.isOpen(); }
    // Whether the chip has taken and answered everything written to it so far (a reply that has
    // not come by now will not come without more input) and told its observer of every move that
    // ended. Any thread.
    bool isIdle() const;
    // Called on the chip's thread with its state locked: keep them short, never call back.
    void setObserver(SimMotorDrive::Observer observer);
    void setFaults(const SimChipFaults& faults);
    SimChipFaults faults() const;
    // The complete frames received since the last call (at most the last 1000), oldest first.
    QList<QByteArray> takeFrames();
    // The rotor's state, read under the chip's lock.
    int32_t position() const;
    double rpm() const;
    bool isOutputOn() const;
    // Where the index mark lies in the rotor's own counts.
    void setIndexPhase(int counts);
    // The line's settings as the program's end of it has them.
    termios lineSettings() const;

    // The data bytes a frame of `opcode` carries, and the reply data bytes it gets.
    static int dataLength(int opcode);
    static int replyLength(int opcode);

private:
    void run();
    // Runs the observer's calls in the order the rotor made them, until told to end.
    void notify();
    // Queues a call to the observer; called with the chip's state locked.
    void tell(std::function<void()> call);
    void take(const char* bytes, int count);
    void send(const QByteArray& replies);
    // Answers one complete frame; empty when nothing is to be sent.
    QByteArray answer(const QByteArray& frame);
    QByteArray execute(int opcode, const QByteArray& data);
    uint32_t chipTime() const;
    void advanceRotor();

    PtyPort m_pty;
    Clock m_clock;
    mutable PriorityInheritMutex m_lock;
    SimChipFaults m_faults;
    // Whether the next reading of a rocking rotor's position lies beyond its place.
    bool m_rockedOut = false;
    SimChipRotor m_rotor;
    SimMotorDrive::Observer m_observer;
    QByteArray m_pending;
    QList<QByteArray> m_frames;
    double m_lastSeconds = 0;
    std::atomic<bool> m_stopping{false};
    // Set from the moment the thread sees input until it has answered it.
    std::atomic<bool> m_working{false};
    // Replies that follow a refusal, held until the line has been quiet a moment.
    QByteArray m_held;
    std::atomic<bool> m_holding{false};
    std::thread m_thread;
    // Calls to the observer not yet made, and how many are queued or running.
    PriorityInheritMutex m_noticeLock;
    std::condition_variable_any m_noticePosted;
    std::deque<std::function<void()>> m_notices;
    bool m_noticesEnd = false;
    std::atomic<int> m_untold{0};
    std::thread m_notifier;
};
