// The simulated motion chip on the serial line "/dev/ttyS2", moving its rotor model.
#include "boards/SimMotionChip.h"

#include "SimTime.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// The frame head is 00, checksum, 00 and opcode; the data bytes follow it.
constexpr int FRAME_HEAD = 4;
// The most frames takeFrames keeps between calls. Older ones are dropped first.
constexpr int KEPT_FRAMES = 1000;
// The first byte of a reply; take() treats any nonzero value as a refusal.
constexpr uint8_t STATUS_OK = 0;
constexpr uint8_t STATUS_REFUSED = 1;
constexpr uint8_t STATUS_CHECKSUM = 2;

// The real time since the first call, at the simulator's time scale.
SimMotionChip::Clock scaledRealTime()
{
    using Clock = std::chrono::steady_clock;
    struct State {
        Clock::time_point last = Clock::now();
        double seconds = 0;
    };
    // The state is shared through a pointer, so every copy of the clock adds to one total. Time
    // grows by scaled steps, so a change of SimTime::scale() affects only the time after it.
    auto state = std::make_shared<State>();
    return [state] {
        const Clock::time_point now = Clock::now();
        state->seconds += std::chrono::duration<double>(now - state->last).count() * SimTime::scale();
        state->last = now;
        return state->seconds;
    };
}

int32_t word32(const QByteArray& data, int at)
{
    // Each char is cast through uint8_t so negative chars do not spread their sign. Bytes FF FF FF
    // FE give -2.
    return int32_t(uint32_t(uint8_t(data[at])) << 24 | uint32_t(uint8_t(data[at + 1])) << 16
                   | uint32_t(uint8_t(data[at + 2])) << 8 | uint8_t(data[at + 3]));
}

int16_t word16(const QByteArray& data, int at)
{
    // Bytes 80 00 give -32768.
    return int16_t(uint16_t(uint8_t(data[at])) << 8 | uint8_t(data[at + 1]));
}

// A real chip answers within microseconds, whatever else the controller does. On a busy host the
// thread that stands in for it would wait behind every runnable thread before it could answer,
// and miss the program's 60 ms reply window: it runs at the lowest real-time priority, above
// every ordinary thread. The thread sleeps in poll() between frames and works microseconds per
// frame, so it takes nothing from the rest. Only a privileged process is granted the priority
// (root, or CAP_SYS_NICE or an RLIMIT_RTPRIO above 0); elsewhere the thread stays ordinary.
void answerBeforeOrdinaryThreads()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    // The result is ignored: when the priority is refused, the thread keeps running at ordinary
    // priority.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

QByteArray bigEndian(int32_t value, int bytes)
{
    QByteArray result;
    // The most significant byte comes first, and only the low `bytes` bytes are kept:
    // bigEndian(-2, 2) gives FF FE.
    for (int i = bytes - 1; i >= 0; --i)
        result.append(char(uint32_t(value) >> (8 * i)));
    return result;
}

}  // namespace

int SimMotionChip::dataLength(int opcode)
{
    // Framing relies on this table. Any opcode not listed counts as having no data, so the next
    // frame is taken to begin right after its head.
    switch (opcode) {
    case 0x10: case 0x11: case 0x90: case 0x91: case 0x97: case 0x4D:
    case 0x48: case 0x13: case 0x6A: case 0xDE: case 0x14: case 0x95: case 0xD4: case 0x04: case 0x5E:
        return 4;
    case 0x67: case 0xD6: case 0x45:
        return 6;
    case 0x0F: case 0x34: case 0x65: case 0xA0: case 0xD0: case 0x68:
    case 0x12: case 0x02: case 0xAA: case 0xBC: case 0xA8: case 0xBE: case 0x8D: case 0xDA: case 0x25:
    case 0x26: case 0x27: case 0x9E: case 0x9C: case 0x2B: case 0x93: case 0x06: case 0x77: case 0xDC:
    case 0xEB: case 0x2F: case 0xA2: case 0xE0: case 0xD8: case 0x75: case 0xE2: case 0xE8: case 0xE4:
    case 0x72: case 0xE6: case 0x0C: case 0x0A:
        return 2;
    default:
        return 0;
    }
}

int SimMotionChip::replyLength(int opcode)
{
    // This is consulted only by execute's default case; queries with their own case build their
    // reply themselves.
    switch (opcode) {
    case 0x37: case 0x99: case 0x36: case 0x3E: case 0x8F: case 0x68: case 0xAD:
        return 4;
    case 0x31: case 0xA6:
        return 2;
    default:
        return 0;
    }
}

SimMotionChip::SimMotionChip(Clock clock, const QString& devicePath)
    : m_pty(devicePath), m_clock(clock ? std::move(clock) : scaledRealTime())
{
    // Chip time starts at the clock's value now, so the first advance counts only the time since
    // construction.
    m_lastSeconds = m_clock();
    if (m_pty.isOpen()) {
        m_notifier = std::thread([this] { notify(); });
        m_thread = std::thread([this] { run(); });
    }
}

SimMotionChip::~SimMotionChip()
{
    // The reading thread stops first, so no notice is queued after the notifier has been told to
    // end.
    m_stopping.store(true);
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard locker(m_noticeLock);
        // notify() returns only once its queue is empty, so every notice already queued is still
        // delivered before the join.
        m_noticesEnd = true;
    }
    m_noticePosted.notify_all();
    if (m_notifier.joinable())
        m_notifier.join();
}

void SimMotionChip::setObserver(SimMotorDrive::Observer observer)
{
    std::lock_guard locker(m_lock);
    m_observer = std::move(observer);
    // The rotor calls these with m_lock held. Each one copies the observer's function into the
    // notice, so the notifier thread never reads m_observer without the lock.
    m_rotor.positionReached = [this](int counts) {
        if (m_observer.positionReached)
            tell([reached = m_observer.positionReached, counts] { reached(counts); });
    };
    m_rotor.runCompleted = [this] {
        if (m_observer.runCompleted)
            tell(m_observer.runCompleted);
    };
}

void SimMotionChip::tell(std::function<void()> call)
{
    {
        std::lock_guard locker(m_noticeLock);
        m_notices.push_back(std::move(call));
        // Counts both queued and running calls. notify() decrements it only after a call returns,
        // so isIdle and the activity query treat the move as unfinished until the observer is
        // done.
        ++m_untold;
    }
    m_noticePosted.notify_one();
}

void SimMotionChip::notify()
{
    std::unique_lock locker(m_noticeLock);
    for (;;) {
        // On end, any calls still queued keep the loop going until the queue is drained.
        m_noticePosted.wait(locker, [this] { return !m_notices.empty() || m_noticesEnd; });
        if (m_notices.empty())
            return;
        const std::function<void()> call = std::move(m_notices.front());
        m_notices.pop_front();
        // The lock is released during the call, so a slow observer never blocks tell() on the
        // chip's thread, which must keep answering frames.
        locker.unlock();
        call();
        --m_untold;
        locker.lock();
    }
}

void SimMotionChip::setFaults(const SimChipFaults& faults)
{
    std::lock_guard locker(m_lock);
    // The rotor takes its fault switches here. The other switches are read from m_faults by
    // answer() for each frame.
    m_faults = faults;
    m_rotor.setStalled(faults.stall);
    m_rotor.setSpeedOffsetRpm(faults.speedOffsetRpm);
    m_rotor.setIndexLost(faults.indexLost);
    m_rotor.setStandingEvents(faults.eventBits);
}

SimChipFaults SimMotionChip::faults() const
{
    std::lock_guard locker(m_lock);
    return m_faults;
}

QList<QByteArray> SimMotionChip::takeFrames()
{
    std::lock_guard locker(m_lock);
    // Hands over the list and leaves it empty.
    return std::exchange(m_frames, {});
}

int32_t SimMotionChip::position() const
{
    std::lock_guard locker(m_lock);
    return m_rotor.actualPosition();
}

double SimMotionChip::rpm() const
{
    std::lock_guard locker(m_lock);
    return m_rotor.rpm();
}

bool SimMotionChip::isOutputOn() const
{
    std::lock_guard locker(m_lock);
    return m_rotor.isOutputOn();
}

void SimMotionChip::setIndexPhase(int counts)
{
    std::lock_guard locker(m_lock);
    m_rotor.setIndexPhase(counts);
}

termios SimMotionChip::lineSettings() const
{
    // Settings asked of a pty's master are those of its slave, the program's end.
    termios settings{};
    ::tcgetattr(m_pty.masterFd(), &settings);
    return settings;
}

bool SimMotionChip::isIdle() const
{
    // These flags are checked before the pty, so input that has been read but not yet answered,
    // held replies and observer calls that have not yet run all count as busy.
    if (m_working.load() || m_holding.load() || m_untold.load() > 0)
        return false;
    // The poll also hands on bytes the pty still holds on their way to this end.
    pollfd fd{m_pty.masterFd(), POLLIN, 0};
    return ::poll(&fd, 1, 0) == 0;
}

void SimMotionChip::run()
{
    answerBeforeOrdinaryThreads();
    pollfd fd{m_pty.masterFd(), POLLIN, 0};
    while (!m_stopping.load()) {
        // The 10 ms timeout serves two purposes: it lets the loop notice m_stopping, and a timeout
        // with nothing to read marks the quiet line that releases held replies.
        const int ready = ::poll(&fd, 1, 10);
        // Held replies wait as long as input keeps arriving.
        if (ready == 0 && m_holding.load()) {
            QByteArray held;
            {
                std::lock_guard locker(m_lock);
                held = std::exchange(m_held, {});
            }
            send(held);
            // Cleared only after the write, so isIdle reads busy until the held replies have gone
            // out.
            m_holding.store(false);
        }
        if (ready <= 0 || !(fd.revents & POLLIN))
            continue;
        m_working.store(true);
        char bytes[256];
        // Reads at most 256 bytes. A frame split across reads waits in m_pending.
        const ssize_t got = ::read(fd.fd, bytes, sizeof bytes);
        if (got > 0)
            take(bytes, int(got));
        m_working.store(false);
    }
}

void SimMotionChip::take(const char* bytes, int count)
{
    QByteArray replies;
    {
        std::lock_guard locker(m_lock);
        m_pending.append(bytes, count);
        while (m_pending.size() >= FRAME_HEAD) {
            // Byte 3 is the opcode. An opcode with 4 data bytes needs 8 bytes, so with 6 buffered
            // the loop stops and waits for more.
            const int length = FRAME_HEAD + dataLength(uint8_t(m_pending[3]));
            if (m_pending.size() < length)
                break;
            const QByteArray frame = m_pending.left(length);
            m_pending.remove(0, length);
            const QByteArray reply = answer(frame);
            // While holding, every reply goes to m_held, including further refusals, until run()
            // sends them.
            if (m_holding.load()) {
                m_held.append(reply);
            } else {
                replies.append(reply);
                // The frames after a refused one are carried out and answered all the same; their
                // replies follow once the line has been quiet a moment, as a real line would still
                // be delivering them while the program reads the refusal.
                m_holding.store(reply.size() >= 2 && reply[0] != 0);
            }
        }
    }
    // Written outside m_lock, so a slow write does not block readers of the rotor's state.
    send(replies);
}

void SimMotionChip::send(const QByteArray& replies)
{
    // Retries every 1 ms after EAGAIN, EINTR or a zero-byte write. Any other error drops the rest
    // of the replies.
    for (qsizetype written = 0; written < replies.size();) {
        const ssize_t done = ::write(m_pty.masterFd(), replies.constData() + written, size_t(replies.size() - written));
        if (done < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (done > 0)
            written += done;
        else
            ::usleep(1000);
    }
}

uint32_t SimMotionChip::chipTime() const
{
    // Rounds the cycles counted since the clock's zero and keeps the low 32 bits, so chip time
    // wraps as a 32-bit counter does.
    return uint32_t(uint64_t(std::llround(m_lastSeconds / SimChipRotor::CYCLE_SECONDS)));
}

void SimMotionChip::advanceRotor()
{
    const double now = m_clock();
    m_rotor.advance((now - m_lastSeconds) / SimChipRotor::CYCLE_SECONDS);
    // If the clock returns an earlier value, chip time does not go back.
    m_lastSeconds = std::max(m_lastSeconds, now);
}

QByteArray SimMotionChip::answer(const QByteArray& frame)
{
    const int opcode = uint8_t(frame[3]);
    // The sync frame is exactly four zero bytes. It is answered before any other check and is not
    // kept in m_frames.
    const bool nop = frame == QByteArray(FRAME_HEAD, '\0');
    if (!nop) {
        m_frames.append(frame);
        if (m_frames.size() > KEPT_FRAMES)
            m_frames.removeFirst();
    }
    if (nop)
        return m_faults.noSyncAnswer ? QByteArray() : QByteArray(2, '\0');
    // The silent fault has no effect on the sync frame, which has already been answered above.
    if (m_faults.silent)
        return {};
    uint8_t status = STATUS_OK;
    unsigned sum = 0;
    for (const char byte : frame)
        sum += uint8_t(byte);
    // All frame bytes must add to 0 modulo 256: 00 E6 00 1A adds to 0x100 and passes.
    if (sum % 256 != 0 || frame[0] != 0 || frame[2] != 0)
        status = STATUS_CHECKSUM;
    else if (opcode == m_faults.errorOpcode && m_faults.errorCount != 0) {
        status = STATUS_REFUSED;
        if (m_faults.errorCount > 0)
            --m_faults.errorCount;
    }
    QByteArray reply(2, '\0');
    reply[0] = char(status);
    // Refused frames neither advance the rotor nor run their command.
    if (status == STATUS_OK) {
        advanceRotor();
        reply.append(execute(opcode, frame.mid(FRAME_HEAD)));
        // Only a reply that carries data loses a byte.
        if (opcode == m_faults.shortOpcode && reply.size() > 2)
            reply.chop(1);
    }
    unsigned replySum = 0;
    for (const char byte : reply)
        replySum += uint8_t(byte);
    // reply[1] is still 0 here, so the byte chosen makes the whole reply add to 0 modulo 256:
    // status 0 with data 00 01 gets FF. The bad-checksum fault then adds 0x5A to it.
    reply[1] = char(uint8_t(-replySum) + (m_faults.badChecksum ? 0x5A : 0));
    return reply;
}

QByteArray SimMotionChip::execute(int opcode, const QByteArray& data)
{
    switch (opcode) {
    // The data holds at least dataLength(opcode) bytes, since take() cuts each frame to that
    // length.
    case 0x10: m_rotor.setPosition(word32(data, 0)); break;
    case 0x11: m_rotor.setVelocity(word32(data, 0)); break;
    case 0x90: m_rotor.setAcceleration(word32(data, 0)); break;
    case 0x91: m_rotor.setDeceleration(word32(data, 0)); break;
    case 0x4D: m_rotor.setActualPosition(word32(data, 0)); break;
    case 0x97: m_rotor.setPositionErrorLimit(word32(data, 0)); break;
    case 0x34: m_rotor.resetEventStatus(uint16_t(word16(data, 0))); break;
    // Only bit 1 of the word switches the output.
    case 0x65: m_rotor.setOutputOn((word16(data, 0) & 0x0002) != 0); break;
    case 0xA0: m_rotor.setProfileMode(word16(data, 0)); break;
    case 0xD0: m_rotor.setStopMode(word16(data, 0)); break;
    case 0x1A: m_rotor.update(); break;
    case 0x47: m_rotor.clearPositionError(); break;
    case 0x37: {
        int32_t position = m_rotor.actualPosition();
        if (m_faults.rockCounts != 0) {
            // Each reading toggles the flag. Starting from false at position 100 with rockCounts
            // 5, readings go 105, 100, 105, and so on.
            m_rockedOut = !m_rockedOut;
            if (m_rockedOut)
                position += m_faults.rockCounts;
        }
        return bigEndian(position, 4);
    }
    case 0x99: return bigEndian(m_rotor.positionError(), 4);
    case 0x36: return bigEndian(m_rotor.readCapture(), 4);
    case 0x31: return bigEndian(m_rotor.eventStatus(), 2);
    case 0xA6: {
        // A move whose end the observer has not yet been told of is still settling.
        uint16_t activity = m_rotor.activityStatus();
        // Clears MOTION_COMPLETE while any observer call is still queued or running.
        if (m_untold.load() > 0)
            activity &= uint16_t(~SimChipRotor::MOTION_COMPLETE);
        return bigEndian(activity, 2);
    }
    case 0x3E: return bigEndian(int32_t(chipTime()), 4);
    // Converts rpm to counts per chip cycle in 16.16 fixed point: rpm/60 gives revolutions per
    // second, times counts per revolution times seconds per cycle, times 65536.
    case 0xAD: return bigEndian(int32_t(std::lround(m_rotor.rpm() / 60.0 * SimChipRotor::COUNTS_PER_REVOLUTION
                                                    * SimChipRotor::CYCLE_SECONDS * 65536.0)), 4);
    default:
        // Set-ups the rotor model does not use are taken; other queries answer zeros.
        return QByteArray(replyLength(opcode), '\0');
    }
    // Commands that break out of the switch reply with status and checksum only.
    return {};
}
