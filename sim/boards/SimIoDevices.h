// The lid latch, lamp and fan of the simulated I/O board.
#pragma once

#include "boards/BoardLink.h"
#include "boards/SimLid.h"

#include <atomic>
#include <cstdint>

// Pops the lid latch on 905, keeps the lamp level of 915 (answering with a 916 that echoes it)
// and the fan setting of 908. Destroy it only after the link has stopped.
class SimIoDevices {
public:
    static constexpr uint16_t LID_OPEN = 905;
    static constexpr uint16_t FAN = 908;
    static constexpr uint16_t LAMP = 915;
    static constexpr uint16_t LAMP_REPLY = 916;

    SimIoDevices(BoardLink& link, SimLid& lid);

    int lampLevel() const { return m_lampLevel.load(); }
    bool fanOn() const { return m_fanOn.load(); }
    int latchPulses() const { return m_latchPulses.load(); }

private:
    BoardLink& m_link;
    SimLid& m_lid;
    std::atomic<int> m_lampLevel{0};
    std::atomic<bool> m_fanOn{false};
    std::atomic<int> m_latchPulses{0};
};
