// The cooling fan on the I/O board.
#include "machine/OxelFan.h"

#include "Log.h"
#include "machine/BoardCommand.h"

OxelFan::OxelFan(const QString& name_) : name(name_)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

OxelFan::~OxelFan()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

bool OxelFan::init()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    return true;
}

void OxelFan::set(bool on)
{
    DPRINTF(LogLevel::ALL, ": %s: set fan %s\n", CSTR(name), on ? "ON" : "OFF");
    // The packet's send result is not checked, so fanOn keeps the requested setting whether or not
    // the board received it.
    BoardCommand::sendWord(link, FAN_COMMAND, on ? 1 : 0);
    fanOn = on;
}
