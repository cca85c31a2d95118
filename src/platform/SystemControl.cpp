// The operating system's whole-system services: the check shared by every platform.
#include "platform/SystemControl.h"

namespace {
constexpr int MAX_INTERFACE_NAME = 15;
}

bool SystemControl::validInterfaceName(const QString& name)
{
    if (name.isEmpty() || name.size() > MAX_INTERFACE_NAME)
        return false;
    for (const QChar c : name)
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}
