// The serial link to the motion chip: one thread that runs one command sequence at a time.
#include "machine/motor/motorpmd/PmdSio.h"

#include "Log.h"
#include "machine/FaultHandler.h"
#include "machine/motor/motorpmd/PmdCmdSequence.h"
#include "machine/motor/motorpmd/PmdCommand.h"
#include "platform/Platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int PC5_PIN = 101;
constexpr int PC6_PIN = 102;

// True when the variable is set to anything other than empty or "0". For example, "1" or "yes"
// turns the option on, and "0" leaves it off.
bool enabledInEnvironment(const char* variable)
{
    const QByteArray value = qgetenv(variable);
    return !value.isEmpty() && value != "0";
}

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

timespec realtimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// Rounds to the nearest microsecond, and the seconds term absorbs a negative nanosecond
// difference. For example, start 1.999999800 s and end 2.000000300 s give 1000000 + (-999999500 +
// 500) / 1000 = 1.
long long microsecondsBetween(const timespec& start, const timespec& end)
{
    return (long long)(end.tv_sec - start.tv_sec) * 1000000 + (end.tv_nsec - start.tv_nsec + 500) / 1000;
}

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace

// Falls back to the monotonic clock and the system open() when none is given, and reads the pause
// variable only once. pollDescriptor is filled after openPort(), so after a failed open it holds
// -1, which poll(2) ignores; every wait then times out.
PmdSio::PmdSio(const char* name_, const char* path_, Clock clock_, Openers openers)
    : name(name_), path(path_), clock(clock_ ? std::move(clock_) : Clock(monotonicSeconds)),
      openDevice(openers.port ? std::move(openers.port)
                              : PortOpener([](const char* device, int flags) { return ::open(device, flags); })),
      operatorPause(enabledInEnvironment(DEBUG_PAUSE_ENV)), pc5(QStringLiteral("PC5"), openers.lineFile),
      pc6(QStringLiteral("PC6"), openers.lineFile)
{
    pc5.init(PC5_PIN, Gpio::OUT, Gpio::HIGH);
    pc6.init(PC6_PIN, Gpio::OUT, Gpio::HIGH);
    DPRINTF(LogLevel::DEBUG, ": %s: begin\n", name);
    openPort();
    pollDescriptor.fd = fd;
    pollDescriptor.events = POLLIN;
}

// The thread is stopped and joined before the port closes, so it never uses a closed descriptor.
PmdSio::~PmdSio()
{
    stop();
    wait();
    if (fd >= 0)
        ::close(fd);
}

void PmdSio::start()
{
    if (!thread.joinable())
        thread = std::thread([this] { run(); });
}

void PmdSio::wait()
{
    if (thread.joinable())
        thread.join();
}

// On either failure fd stays negative and fault 201 is raised, and a later sync() then gets no
// answer and raises 202.
void PmdSio::openPort()
{
    DPRINTF(LogLevel::DEBUG, ": %s: begin\n", name);
    const QByteArray device = Platform::devicePath(QString::fromLatin1(path)).toLocal8Bit();
    if (device.isEmpty()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("%1: no device for %2: a simulated run opens devices only under "
                                                     "OXEL_ROOT")
                                          .arg(QLatin1String(name), QLatin1String(path)));
        reportFault(e_fault(201), QStringLiteral("port = %1: %2").arg(QLatin1String(name), LOC_FULL));
        return;
    }
    // Opened non-blocking so the open itself does not wait on the line's modem signals, then
    // switched back to blocking; reads only follow a poll that reported data.
    fd = openDevice(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reportFault(e_fault(201), QStringLiteral("port = %1: %2").arg(QLatin1String(name), LOC_FULL));
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Raw 8N1 at 57600 baud with no flow control and no CR/LF translation, so frame bytes pass
    // unchanged; VMIN 1 with VTIME 0 lets read() return once one byte is there.
    termios settings{};
    tcgetattr(fd, &settings);
    cfsetispeed(&settings, B57600);
    cfsetospeed(&settings, B57600);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_iflag &= ~(INLCR | IGNCR | ICRNL | IUCLC | IXON | IXANY | IXOFF);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ICANON | ECHO | ECHOE | ISIG);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &settings);
    DPRINTF(LogLevel::DEBUG, ": %s: OPENED\n", name);
}

void PmdSio::flush()
{
    if (fd >= 0)
        tcflush(fd, TCIOFLUSH);
}

int PmdSio::pollPort(int timeoutMs)
{
    return ::poll(&pollDescriptor, 1, timeoutMs);
}

// Polls in 10 ms slices so a stop is seen quickly and the limit is read on the injected clock. For
// example, a 60 ms wait takes about six slices, then one zero-timeout poll. Returns 0 when
// stopped.
int PmdSio::waitForData(int timeoutMs)
{
    const double deadline = clock() + timeoutMs / 1000.0;
    for (;;) {
        const int ready = pollPort(POLL_SLICE_MS);
        if (ready != 0 || stopping())
            return ready;
        // Data that came in as the time ran out still counts.
        if (clock() >= deadline)
            return pollPort(0);
    }
}

// The bytes read are dropped. The loop ends on a stop, after DRAIN_LIMIT_MS on the clock, after a
// 60 ms wait with nothing, on readiness without POLLIN, or when read gives no bytes.
void PmdSio::drain()
{
    const double deadline = clock() + DRAIN_LIMIT_MS / 1000.0;
    char bytes[READ_MAX];
    while (!stopping() && clock() < deadline && waitForData(POLL_MS) > 0 && (pollDescriptor.revents & POLLIN)
           && ::read(fd, bytes, sizeof bytes) > 0) {
    }
}

// Sends single zero bytes, one per 60 ms wait and at most SYNC_ZEROS, until one read ends in two
// zero bytes; both zeros must come in the same read. The flush first keeps stale bytes from
// counting, and receiveBuffer keeps all reads for the debug print.
bool PmdSio::sync()
{
    flush();
    sendBuffer = QByteArray(1, '\0');
    receiveBuffer.clear();
    bool found = false;
    DPRINTF(LogLevel::DEBUG, ": %s: begin sync\n", name);
    const timespec start = realtimeNow();
    int zeros = 0;
    for (int i = 0; i < SYNC_ZEROS && !found && !stopping(); ++i) {
        if (fd >= 0 && ::write(fd, sendBuffer.constData(), 1) == 1)
            ++zeros;
        if (waitForData(POLL_MS) > 0 && (pollDescriptor.revents & POLLIN)) {
            char bytes[READ_MAX];
            const ssize_t got = ::read(fd, bytes, sizeof bytes);
            if (got > 0) {
                receiveBuffer.append(bytes, int(got));
                found = got >= 2 && bytes[got - 1] == 0 && bytes[got - 2] == 0;
            }
        }
    }
    const timespec end = realtimeNow();
    synchronized.store(found);
    if (!found)
        reportFault(e_fault(202), LOC_FULL);
    DPRINTF(LogLevel::DEBUG, ": %s: SYNCHRONIZED: %s\n", name, CSTR(hex(receiveBuffer)));
    DPRINTF(LogLevel::DEBUG, ": %s: SYNCHRONIZED: %lld usec, zeros = %d\n", name, microsecondsBetween(start, end),
            zeros);
    pc5.write(Gpio::HIGH);
    pc6.write(Gpio::HIGH);
    return found;
}

bool PmdSio::issue(PmdCommand* command)
{
    sendBuffer = command->compose(name);
    if (fd >= 0 && ::write(fd, sendBuffer.constData(), size_t(sendBuffer.size())) < 0)
        DPRINTF(LogLevel::DEBUG, ": %s: write error: %d\n", name, errno);
    return receive(command);
}

// Reads chunks into receiveBuffer until parse() returns 0 for a whole reply, and each chunk gets
// its own 60 ms wait. A poll error (fault 205, then the optional pause), a silent line or failed
// read (fault 204), or a stop ends the loop and the command is marked timed out.
bool PmdSio::receive(PmdCommand* command)
{
    receiveBuffer.clear();
    int received = 0;
    while (!stopping()) {
        const timespec start = realtimeNow();
        const int ready = waitForData(POLL_MS);
        const timespec end = realtimeNow();
        if (ready < 0) {
            DPRINTF(LogLevel::DEBUG, ": %s: POLL ERROR: %d\n", name, errno);
            reportFault(e_fault(205), LOC_FULL);
            kbwait("poll error");
            break;
        }
        if (ready == 0 || !(pollDescriptor.revents & POLLIN)) {
            DPRINTF(LogLevel::DEBUG, ": %s: TIMED OUT: received = %d\n", name, received);
            reportFault(e_fault(204), LOC_FULL);
            break;
        }
        char bytes[READ_MAX];
        const ssize_t got = ::read(fd, bytes, sizeof bytes);
        if (got <= 0) {
            // A line that reports data but gives none (hung up) would be polled for ever.
            DPRINTF(LogLevel::DEBUG, ": %s: READ FAILED: received = %d\n", name, received);
            reportFault(e_fault(204), LOC_FULL);
            break;
        }
        receiveBuffer.append(bytes, int(got));
        const int more = command->parse(receiveBuffer, name);
        measurePollWaitTime(start, end);
        received += int(got);
        if (more == 0)
            return !command->failed();
    }
    command->timedout(name);
    return !command->failed();
}

// A command may fail twice in a row. The first failure drains, resynchronises and resends; the
// second drains and resynchronises, then fails the sequence. A success resets the count, so every
// command gets its own retry, and a stop seen around a send fails the sequence without a resync.
void PmdSio::issue(PmdCmdSequence* sequence)
{
    PmdCommand* command = sequence->first();
    int attempts = 0;
    while (command) {
        if (stopping()) {
            sequence->setFailed();
            return;
        }
        if (issue(command)) {
            command = sequence->next();
            attempts = 0;
            continue;
        }
        if (stopping()) {
            sequence->setFailed();
            return;
        }
        DPRINTF(LogLevel::DEBUG, ": resync: p = %8p\n", static_cast<void*>(command));
        LOG_FILE(LogLevel::WARN, QStringLiteral("Attempting to resync"));
        drain();
        if (!sync()) {
            sequence->setFailed();
            return;
        }
        if (++attempts >= ATTEMPTS) {
            LOG_FILE(LogLevel::ERROR, QStringLiteral("FAILED to send motor command %1 times.").arg(ATTEMPTS));
            sequence->setFailed();
            return;
        }
    }
}

// Does nothing unless the pause variable was set. Otherwise it returns on a newline, end of input,
// a poll error other than EINTR, or a stop.
void PmdSio::kbwait(const char* why)
{
    if (!operatorPause)
        return;
    std::fprintf(stderr, "Press Enter to continue (%s)\n", why);
    // Reads standard input a byte at a time up to the newline or its end, looking at the stop
    // request between polls so that stop() still ends the thread.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (!stopping()) {
        const int ready = ::poll(&input, 1, 100);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0)
            continue;
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0 || byte == '\n')
            return;
    }
}

// Collects statistics over every STATISTICS_POLLS waits, then logs and restarts them. The average
// is rounded: for example, a total of 10200 us gives (10200 + 200) / 400 = 26.
void PmdSio::measurePollWaitTime(const timespec& start, const timespec& end)
{
    const long long wait = microsecondsBetween(start, end);
    totalPollWait += wait;
    if (wait > maxPollWait)
        maxPollWait = wait;
    if (++pollCount >= STATISTICS_POLLS) {
        DPRINTF(LogLevel::DEBUG, ": %s): avg poll wait(us): %d  (max: %d)\n", name,
                int((totalPollWait + STATISTICS_POLLS / 2) / STATISTICS_POLLS), int(maxPollWait));
        totalPollWait = 0;
        maxPollWait = 0;
        pollCount = 0;
    }
}

// Acts as a one-slot mailbox that refuses while a sequence is pending, so none is overwritten. The
// thread keeps the pointer, so the sequence must stay alive until isPending() turns false.
bool PmdSio::send(PmdCmdSequence* sequence)
{
    std::lock_guard locker(mutex);
    if (commandPending.load())
        return false;
    pendingSequence = sequence;
    commandPending.store(true);
    commandPosted.notify_all();
    return true;
}

bool PmdSio::await(int ms)
{
    std::unique_lock locker(mutex);
    if (!commandPending.load())
        return true;
    return commandDone.wait_for(locker, std::chrono::milliseconds(ms), [this] { return !commandPending.load(); });
}

// The flag is set under the mutex so run() cannot miss the wake-up between its check and its wait.
void PmdSio::stop()
{
    std::lock_guard locker(mutex);
    stopRequested.store(true);
    commandPosted.notify_all();
}

// Synchronises before taking commands and flushes afterwards; a failed synchronisation does not
// stop the loop from running sequences.
void PmdSio::run()
{
    sync();
    flush();
    DPRINTF(LogLevel::DEBUG, ": %s: available for commands\n", name);
    std::unique_lock locker(mutex);
    while (!stopping()) {
        // The 15 s wait only bounds the idle sleep; the checks that follow decide whether there is
        // work, which also covers early wake-ups.
        if (!commandPending.load())
            commandPosted.wait_for(locker, std::chrono::milliseconds(IDLE_WAIT_MS));
        if (stopping() || !commandPending.load())
            continue;
        PmdCmdSequence* sequence = pendingSequence;
        // The lock is released while the sequence runs so that send(), await() and stop() do not
        // block, and send() still refuses because commandPending stays true.
        locker.unlock();
        issue(sequence);
        locker.lock();
        pendingSequence = nullptr;
        commandPending.store(false);
        commandDone.notify_all();
    }
    // A sequence left in the slot is not run: it is failed and released to its owner.
    if (commandPending.load()) {
        pendingSequence->setFailed();
        pendingSequence = nullptr;
        commandPending.store(false);
        commandDone.notify_all();
    }
}
