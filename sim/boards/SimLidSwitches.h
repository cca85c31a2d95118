// The lid switches on a simulated board: lid status on query and on every change.
#pragma once

#include "boards/BoardLink.h"
#include "boards/SimLid.h"

#include <cstdint>

// Answers the lid query 899 with an 899 status (0 shut, 1 open), reports the status once when
// it starts and again on every change of the lid. Destroy it only after the link has stopped.
class SimLidSwitches {
public:
    static constexpr uint16_t LID_STATUS = 899;

    SimLidSwitches(BoardLink& link, SimLid& lid);
    ~SimLidSwitches();
    SimLidSwitches(const SimLidSwitches&) = delete;
    SimLidSwitches& operator=(const SimLidSwitches&) = delete;

private:
    void report(bool closed);

    BoardLink& m_link;
    SimLid& m_lid;
};
