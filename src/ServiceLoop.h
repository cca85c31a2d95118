// The start-up loop and the 50 ms service tick: the top machine, then the device slices due.
#pragma once

#include "ServiceSlices.h"

// Drives the top machine and the periodic device slices on the main thread and counts the ticks.
// The count starts at 1, so the first service tick is tick 2.
class ServiceLoop {
public:
    // What the loop drives: in the program the top machine and the machine singleton's devices.
    class Driven {
    public:
        virtual ~Driven() = default;
        // One pass of the top machine; nonzero on the pass that ends its start-up phase.
        virtual int runMachine() = 0;
        // Whether the top machine is still in its start-up phase.
        virtual bool machineInStartup() const = 0;
        virtual void runSlice(ServiceSlices::Slice slice) = 0;
    };

    explicit ServiceLoop(Driven& driven) : driven(driven) {}

    // Runs the top machine back to back until its start-up phase has ended, either on the pass
    // that reports its end or on a pass that leaves it another way (a fault pending during the
    // start-up takes the machine to its fault handling; the service tick drives it from there).
    // Returns the number of passes.
    int runStartup();
    // One service tick: the top machine once, then the slices of the next tick, in their order.
    void tick();

private:
    Driven& driven;
    int m_tick = 1;
};
