// The fuzz targets take the log and the records without the platform's devices and clocks: the
// date they stamp with is the host's.
#include "platform/Platform.h"

QDateTime Platform::currentDateTime()
{
    return QDateTime::currentDateTime();
}
