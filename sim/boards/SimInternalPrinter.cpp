// The thermal printer behind the simulated I/O board.
#include "boards/SimInternalPrinter.h"

#include "boards/BoardLink.h"

#include <algorithm>

namespace {

// How often a held reply looks at a clock that a test moves on its own.
constexpr std::chrono::milliseconds CLOCK_LOOK{5};

// The default clock: steady time in milliseconds.
std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

// Only a packet of exactly twelve '\n' bytes counts; twelve line ends inside a larger packet do
// not end a job.
bool isFormFeed(const BoardPacket& packet)
{
    return packet.payload.size() == size_t(SimInternalPrinter::FORM_FEED_LINES)
        && std::all_of(packet.payload.begin(), packet.payload.end(), [](unsigned char b) { return b == '\n'; });
}

}  // namespace

SimInternalPrinter::SimInternalPrinter(BoardLink& link) : m_link(link), m_clock(steadyNow)
{
    m_link.respond(RESET, [this](const BoardPacket&) {
        std::lock_guard locker(m_lock);
        ++m_resets;
    });
    m_link.respond(PRINT_DATA, [this](const BoardPacket& packet) { takeData(packet); });
    m_link.respond(STATUS, [this](const BoardPacket&) { answer(); });
    m_lateSender = std::thread([this] { runLateReplies(); });
}

// Setting the stop flag under the lock and then notifying ensures the late-reply thread sees it on
// waking; join waits out any send in progress.
SimInternalPrinter::~SimInternalPrinter()
{
    {
        std::lock_guard locker(m_lock);
        m_stopping = true;
    }
    m_heldChanged.notify_all();
    m_lateSender.join();
}

void SimInternalPrinter::setFaults(const Faults& faults)
{
    std::lock_guard locker(m_lock);
    m_faults = faults;
}

SimInternalPrinter::Faults SimInternalPrinter::faults() const
{
    std::lock_guard locker(m_lock);
    return m_faults;
}

void SimInternalPrinter::setClock(Clock clock)
{
    std::lock_guard locker(m_lock);
    m_clock = std::move(clock);
}

void SimInternalPrinter::setJobHandler(JobHandler handler)
{
    std::lock_guard locker(m_lock);
    m_jobHandler = std::move(handler);
}

QByteArray SimInternalPrinter::pendingJob() const
{
    std::lock_guard locker(m_lock);
    return m_job;
}

int SimInternalPrinter::resets() const
{
    std::lock_guard locker(m_lock);
    return m_resets;
}

int SimInternalPrinter::queries() const
{
    std::lock_guard locker(m_lock);
    return m_queries;
}

// Bytes are appended before the form-feed check, so the finished job includes the form feed. The
// handler is copied under the lock but called after unlocking, so it can call back into the
// printer, for example pendingJob(), without deadlock.
void SimInternalPrinter::takeData(const BoardPacket& packet)
{
    std::unique_lock locker(m_lock);
    m_job.append(reinterpret_cast<const char*>(packet.payload.data()), qsizetype(packet.payload.size()));
    if (!isFormFeed(packet))
        return;
    const QByteArray job = std::exchange(m_job, QByteArray());
    const JobHandler handler = m_jobHandler;
    locker.unlock();
    if (handler)
        handler(job);
}

// Every query is counted, even unanswered ones. The low byte is the status code and each busy
// reply uses up one of busyReplies. For example, PAPER_OUT with one busy reply left gives 0x0102,
// then 0x0002.
void SimInternalPrinter::answer()
{
    std::unique_lock locker(m_lock);
    ++m_queries;
    if (m_faults.silent)
        return;
    uint16_t word = uint16_t(m_faults.status & 0xFF);
    if (m_faults.busyReplies > 0) {
        --m_faults.busyReplies;
        word |= BUSY_BIT;
    }
    if (m_faults.lateReplyMs > 0) {
        // Held replies keep query order. The late-reply thread looks only at the front, so a reply
        // due earlier behind a later one waits for it.
        m_held.push_back({m_clock() + std::chrono::milliseconds(m_faults.lateReplyMs), word});
        locker.unlock();
        m_heldChanged.notify_all();
        return;
    }
    locker.unlock();
    sendStatus(word);
}

// The low byte goes first.
void SimInternalPrinter::sendStatus(uint16_t word)
{
    const char payload[] = {char(word & 0xFF), char(word >> 8)};
    m_link.send(STATUS, QByteArray(payload, sizeof payload));
}

// Sleeps while nothing is held. When the front reply is due it is sent with the lock released, so
// the responders are not blocked. Otherwise it waits until the due time or 5 ms, whichever is
// sooner, so a test clock moved without a notification is noticed within 5 ms.
void SimInternalPrinter::runLateReplies()
{
    std::unique_lock locker(m_lock);
    while (!m_stopping) {
        if (m_held.empty()) {
            m_heldChanged.wait(locker);
            continue;
        }
        const std::chrono::milliseconds now = m_clock();
        if (now >= m_held.front().due) {
            const uint16_t word = m_held.front().word;
            m_held.pop_front();
            locker.unlock();
            sendStatus(word);
            locker.lock();
            continue;
        }
        m_heldChanged.wait_for(locker, std::min(m_held.front().due - now, CLOCK_LOOK));
    }
}
