// The simulated instrument's boards and the devices they share.
#include "SimInstrument.h"

// Members are built in their declaration order. `motor` comes before `motorTemperatures`, which
// tests it, and `m_lidSwitches` comes last, after `lid` and after the board chosen by
// lidSwitchesBoard().
SimInstrument::SimInstrument(bool withMotorBoard)
    : motor(withMotorBoard ? std::make_unique<SimMotorBoard>() : nullptr),
      ioDevices(io.link(), lid),
      eeprom(io.link()),
      actuator(io.link()),
      ioTemperatures(io.link(), {75, 85}),
      motorTemperatures(motor ? std::make_unique<SimTemperatures>(motor->link(), std::vector<uint16_t>{75, 85, 95, 90})
                              : nullptr),
      m_lidSwitches(lidSwitchesBoard().link(), lid)
{
}

SimInstrument::~SimInstrument()
{
    io.link().stop();
    if (motor)
        motor->link().stop();
}

bool SimInstrument::isOpen()
{
    // Without a motor board, only the I/O board's link has to be open.
    return io.link().isOpen() && (!motor || motor->link().isOpen());
}

SimBoard& SimInstrument::lidSwitchesBoard()
{
    // With a motor board the lid switches sit on it; otherwise they sit on the I/O board. The
    // constructor relies on this to place `m_lidSwitches`.
    if (motor)
        return *motor;
    return io;
}
