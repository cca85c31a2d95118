// The board's side of a board link on a pseudo-terminal.
#include "boards/BoardLink.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Both descriptors exist before the thread starts, since run() polls them from its first pass;
// m_thread is declared last, so every member it touches is already built.
BoardLink::BoardLink(const QString& devicePath) : m_pty(devicePath)
{
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_thread = std::thread(&BoardLink::run, this);
}

// The thread is joined before the wake descriptor closes, since run() polls it until it returns.
BoardLink::~BoardLink()
{
    stop();
    ::close(m_wakeFd);
}

// A poll() without timeout would never see m_stopping; the wake makes it return. A second call
// finds nothing joinable.
void BoardLink::stop()
{
    m_stopping = true;
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void BoardLink::respond(uint16_t type, Responder responder)
{
    std::lock_guard locker(m_registryLock);
    m_responders.insert(type, std::move(responder));
}

// The switches are copied so encoding runs unlocked. A shortPayload of 2 frames 2 bytes of a
// 4-byte payload, 10 frames all 4, and a negative value frames the whole payload.
void BoardLink::send(uint16_t type, const QByteArray& payload)
{
    std::unique_lock locker(m_lock);
    const BoardFaults faults = m_faults;
    locker.unlock();
    if (faults.silent)
        return;
    const int length = faults.shortPayload >= 0 ? std::min<int>(faults.shortPayload, int(payload.size()))
                                                : int(payload.size());
    const std::vector<unsigned char> frame =
        encodeBoardFrame(type, reinterpret_cast<const unsigned char*>(payload.constData()), length);
    QByteArray bytes = faults.garbage;
    bytes.append(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));

    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(faults.lateReplyMs);
    // A split inside the bytes gives two pieces, the second splitPauseMs later: 12 bytes with
    // splitAt 5 go as 5 then 7.
    if (faults.splitAt > 0 && faults.splitAt < bytes.size()) {
        queue(bytes.left(faults.splitAt), due);
        queue(bytes.mid(faults.splitAt), due + std::chrono::milliseconds(faults.splitPauseMs));
    } else {
        queue(bytes, due);
    }
}

void BoardLink::sendRaw(const QByteArray& bytes)
{
    queue(bytes, Clock::now());
}

void BoardLink::queue(QByteArray bytes, Clock::time_point due)
{
    {
        std::lock_guard locker(m_lock);
        if (m_closeRequested)
            return;
        // Frames leave in the order they were sent, so no due time is earlier than the last.
        if (!m_outbox.empty())
            due = std::max(due, m_outbox.back().due);
        m_outbox.push_back({due, std::move(bytes)});
    }
    // Woken after unlocking, so run() recomputes its poll timeout for the new head.
    wake();
}

void BoardLink::setFaults(const BoardFaults& faults)
{
    std::lock_guard locker(m_lock);
    m_faults = faults;
}

BoardFaults BoardLink::faults() const
{
    std::lock_guard locker(m_lock);
    return m_faults;
}

void BoardLink::closePort()
{
    std::unique_lock locker(m_lock);
    m_closeRequested = true;
    wake();
    // run() sets m_closed after closing the master and clearing the outbox.
    m_closedCondition.wait(locker, [this] { return m_closed.load(); });
}

void BoardLink::wake()
{
    const uint64_t one = 1;
    // EAGAIN means the counter is full, so a wake is already pending.
    if (::write(m_wakeFd, &one, sizeof one) < 0 && errno != EAGAIN)
        perror("BoardLink::wake");
}

void BoardLink::run()
{
    while (!m_stopping) {
        {
            std::lock_guard locker(m_lock);
            if (m_closeRequested && !m_closed) {
                // Only this thread polls the master, so only it may close it.
                m_pty.closeMaster();
                m_outbox.clear();
                m_closed = true;
                m_closedCondition.notify_all();
            }
        }
        bool wantWrite = false;
        const int timeout = pollTimeout(&wantWrite);
        const int master = m_pty.masterFd();
        // POLLOUT is asked for only once the head is due, or a writable pty would end every poll()
        // at once.
        pollfd fds[2] = {{master, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0) {
            if (errno != EINTR)
                perror("BoardLink::run");
            continue;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            while (::read(m_wakeFd, &count, sizeof count) > 0) {
            }
        }
        if (master < 0)
            continue;
        if (fds[0].revents & POLLIN)
            readAndDispatch();
        // Called on every pass, since a timeout rather than POLLOUT can be what made the head due.
        writeDue();
    }
}

int BoardLink::pollTimeout(bool* wantWrite)
{
    std::lock_guard locker(m_lock);
    if (m_outbox.empty())
        return -1;
    // Rounded up so poll() does not wake just before the due time: 2.3 ms left gives 3.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_outbox.front().due - Clock::now());
    if (wait.count() > 0)
        return int(wait.count());
    *wantWrite = true;
    return -1;
}

void BoardLink::readAndDispatch()
{
    unsigned char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_pty.masterFd(), buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            if (m_decoder.feed(buffer[i]))
                dispatch(m_decoder.packet());
    }
}

void BoardLink::dispatch(const BoardPacket& packet)
{
    Responder responder;
    {
        std::lock_guard locker(m_registryLock);
        // The responder is called outside the lock, so it may itself call respond() without
        // locking m_registryLock twice.
        responder = m_responders.value(packet.type);
    }
    if (responder)
        responder(packet);
}

void BoardLink::writeDue()
{
    std::lock_guard locker(m_lock);
    const Clock::time_point now = Clock::now();
    while (!m_outbox.empty() && m_outbox.front().due <= now) {
        const QByteArray& bytes = m_outbox.front().bytes;
        const ssize_t written = ::write(m_pty.masterFd(), bytes.constData() + m_sentOfHead,
                                        size_t(bytes.size() - m_sentOfHead));
        if (written <= 0)
            return;  // the pty is full (the program is not reading): try again when writable
        // Partial writes resume here: a 10-byte head that took 6 bytes is finished from offset 6
        // on a later pass.
        m_sentOfHead += int(written);
        if (m_sentOfHead < bytes.size())
            return;
        m_outbox.pop_front();
        m_sentOfHead = 0;
    }
}
