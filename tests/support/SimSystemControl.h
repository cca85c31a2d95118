// The simulated restart, sync and network address of a test's process.
#pragma once

#include "platform/Platform.h"
#include "platform/SystemControlSim.h"

#include <gtest/gtest.h>

// The process's system control, which a test run never takes from the kernel; null, with a test
// failure, if it were the board's, so that no test can restart the host. While the object lives,
// restarts are refused unless the test says otherwise and nothing watches them; then as before.
class SimSystemControl {
public:
    SimSystemControl() : sim(dynamic_cast<SystemControlSim*>(&Platform::systemControl()))
    {
        if (!sim) {
            ADD_FAILURE() << "the system control of a test run is not the simulated one";
            return;
        }
        sim->setRebootAccepted(false);
        sim->onReboot = nullptr;
    }
    ~SimSystemControl()
    {
        if (!sim)
            return;
        sim->setRebootAccepted(false);
        sim->onReboot = nullptr;
    }
    SimSystemControl(const SimSystemControl&) = delete;
    SimSystemControl& operator=(const SimSystemControl&) = delete;

    SystemControlSim* operator->() const { return sim; }
    explicit operator bool() const { return sim != nullptr; }

private:
    SystemControlSim* sim;
};
