// The rotor capture actuator of the simulated I/O board.
#include "boards/SimActuator.h"

#include "SimTime.h"

namespace {
// Reads the first two payload bytes as a little-endian signed 16-bit value: 0x2c then 0x01 give
// 300. Callers check the size first.
int16_t firstWord(const BoardPacket& packet)
{
    return int16_t(packet.payload[0] | (packet.payload[1] << 8));
}
}  // namespace

SimActuator::SimActuator(BoardLink& link) : m_link(link)
{
    m_link.respond(CAPTURE_POSITION, [this](const BoardPacket& packet) {
        if (packet.payload.size() < 2)
            return;
        std::lock_guard locker(m_lock);
        // An actuator standing at the old capture position moves with it: at 150, a new capture
        // position of 200 puts it at 200.
        if (m_position == m_capturePosition)
            m_position = firstWord(packet);
        m_capturePosition = firstWord(packet);
    });
    m_link.respond(RELEASE_POSITION, [this](const BoardPacket& packet) {
        if (packet.payload.size() < 2)
            return;
        std::lock_guard locker(m_lock);
        if (m_position == m_releasePosition)
            m_position = firstWord(packet);
        m_releasePosition = firstWord(packet);
    });
    m_link.respond(COMMAND, [this](const BoardPacket& packet) {
        if (packet.payload.size() >= 2)
            command(firstWord(packet));
    });
    // Started after the responders are registered; it sleeps until a command starts a move.
    m_thread = std::thread([this] { run(); });
}

SimActuator::~SimActuator()
{
    {
        std::lock_guard locker(m_lock);
        // Set under the lock so run() cannot miss it between its check and its wait.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SimActuator::setFaults(const Faults& faults)
{
    std::lock_guard locker(m_lock);
    m_faults = faults;
}

SimActuator::Faults SimActuator::faults() const
{
    std::lock_guard locker(m_lock);
    return m_faults;
}

int SimActuator::position() const
{
    std::lock_guard locker(m_lock);
    return m_position;
}

int SimActuator::capturePosition() const
{
    std::lock_guard locker(m_lock);
    return m_capturePosition;
}

int SimActuator::releasePosition() const
{
    std::lock_guard locker(m_lock);
    return m_releasePosition;
}

int SimActuator::commands() const
{
    std::lock_guard locker(m_lock);
    return m_commands;
}

void SimActuator::command(int command)
{
    std::lock_guard locker(m_lock);
    // Counted even when silent. Any command but 1 is a release, and a stuck actuator never gets
    // the immediate answer.
    ++m_commands;
    if (m_faults.silent)
        return;
    const bool capture = command == 1;
    m_target = capture ? m_capturePosition : m_releasePosition;
    m_finalStatus = m_faults.stuck ? STUCK_STATUS : int16_t(capture ? 1 : 0);
    if (m_position == m_target && !m_faults.stuck) {
        m_moving = false;
        sendStatus(m_finalStatus, int16_t(m_position));
        return;
    }
    sendStatus(-1, int16_t(m_position));
    m_moving = true;
    // MOVE_TIME is scaled by SimTime, and the notify lets run() wait for the new due time.
    m_due = Clock::now() + SimTime::scaled(MOVE_TIME);
    m_changed.notify_all();
}

void SimActuator::run()
{
    std::unique_lock locker(m_lock);
    while (!m_stopping) {
        if (!m_moving) {
            m_changed.wait(locker);
            continue;
        }
        // wait_until may return early, spuriously or because a new command moved m_due, so the due
        // time is checked again.
        m_changed.wait_until(locker, m_due);
        if (m_stopping || !m_moving || Clock::now() < m_due)
            continue;
        m_moving = false;
        // A stuck actuator stops half way.
        m_position = m_faults.stuck ? (m_position + m_target) / 2 : m_target;
        // A stuck move from 150 towards 650 reports 400 with STUCK_STATUS.
        sendStatus(m_finalStatus, int16_t(m_position));
    }
}

void SimActuator::sendStatus(int16_t status, int16_t position)
{
    // Status then position, each low byte first: -1 becomes 0xff 0xff.
    const char reply[4] = {char(status & 0xff), char((status >> 8) & 0xff), char(position & 0xff),
                           char((position >> 8) & 0xff)};
    m_link.send(STATUS, QByteArray(reply, 4));
}
