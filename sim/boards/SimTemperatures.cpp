// The temperature sensors of a simulated board.
#include "boards/SimTemperatures.h"

namespace {
// Each value goes out low byte first, two bytes per sensor in the order the readings hold.
QByteArray words(const std::vector<uint16_t>& values)
{
    QByteArray bytes;
    for (const uint16_t value : values) {
        bytes.append(char(value & 0xff));
        bytes.append(char(value >> 8));
    }
    return bytes;
}
}  // namespace

SimTemperatures::SimTemperatures(BoardLink& link, std::vector<uint16_t> readings)
    : m_link(link), m_readings(std::move(readings))
{
    m_link.respond(QUERY, [this](const BoardPacket&) {
        std::lock_guard locker(m_lock);
        // A query is counted whether or not it is answered, so queries() also shows queries that a
        // silent board ignored.
        ++m_queries;
        // The payload is built while m_lock is held, so a reply never mixes old and new readings.
        if (!m_silent)
            m_link.send(QUERY, words(m_readings));
    });
}

bool SimTemperatures::setReadings(const std::vector<uint16_t>& readings)
{
    std::lock_guard locker(m_lock);
    // The count of sensors is fixed by the readings given to the constructor.
    if (readings.size() != m_readings.size())
        return false;
    m_readings = readings;
    return true;
}

std::vector<uint16_t> SimTemperatures::readings() const
{
    std::lock_guard locker(m_lock);
    return m_readings;
}

void SimTemperatures::setSilent(bool silent)
{
    std::lock_guard locker(m_lock);
    m_silent = silent;
}

int SimTemperatures::queries() const
{
    std::lock_guard locker(m_lock);
    return m_queries;
}

void SimTemperatures::sendAlarm(uint16_t sensor, uint16_t temperature)
{
    // An alarm does not touch the shared state, so it takes no lock.
    m_link.send(ALARM, words({sensor, temperature}));
}
