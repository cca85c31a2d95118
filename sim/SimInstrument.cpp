// The simulated instrument's boards and the devices they share.
#include "SimInstrument.h"

SimInstrument::SimInstrument(bool withMotorBoard)
    : motor(withMotorBoard ? std::make_unique<SimMotorBoard>() : nullptr),
      ioDevices(io.link(), lid),
      eeprom(io.link()),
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
    return io.link().isOpen() && (!motor || motor->link().isOpen());
}

SimBoard& SimInstrument::lidSwitchesBoard()
{
    if (motor)
        return *motor;
    return io;
}
