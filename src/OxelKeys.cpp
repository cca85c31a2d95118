// The relay that re-emits every key code from the key sources as one signal.
#include "OxelKeys.h"

#include "Log.h"

OxelKeys::OxelKeys()
{
    DPRINTF(LogLevel::ALL, ": start\n");
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

void OxelKeys::initialize()
{
    clock_gettime(CLOCK_REALTIME, &reference);
}

int OxelKeys::millisecondsBetween(const timespec& from, const timespec& to)
{
    const long long ds = (long long)to.tv_sec - from.tv_sec;
    const long long dn = (long long)to.tv_nsec - from.tv_nsec;
    return int((dn + 500000) / 1000000 + ds * 1000);
}

int OxelKeys::timeSinceReference() const
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return millisecondsBetween(reference, now);
}

void OxelKeys::keyPressed(uint key)
{
    emit keypress(key);
}
