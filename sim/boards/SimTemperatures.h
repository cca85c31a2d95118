// The temperature sensors of a simulated board.
#pragma once

#include "boards/BoardLink.h"

#include <cstdint>
#include <mutex>
#include <vector>

// Answers the temperature query 907 with the board's readings in degrees Fahrenheit: the I/O
// board with intake and exhaust, the motor board with intake, exhaust, fet and supply. 1024
// stands for a sensor without a reading. Sends temperature alarms (962) when told to. Destroy it
// only after the link has stopped.
class SimTemperatures {
public:
    static constexpr uint16_t QUERY = 907;
    static constexpr uint16_t ALARM = 962;
    static constexpr uint16_t NO_READING = 1024;

    // `readings` gives the number of values the board reports and their values at start.
    SimTemperatures(BoardLink& link, std::vector<uint16_t> readings);

    // False, changing nothing, when the count of `readings` is not the board's.
    bool setReadings(const std::vector<uint16_t>& readings);
    std::vector<uint16_t> readings() const;
    // A board that stays silent leaves queries unanswered.
    void setSilent(bool silent);
    int queries() const;
    void sendAlarm(uint16_t sensor, uint16_t temperature);

private:
    BoardLink& m_link;
    mutable std::mutex m_lock;
    std::vector<uint16_t> m_readings;
    bool m_silent = false;
    int m_queries = 0;
};
