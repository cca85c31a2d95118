// The program's outermost frame: an exception that leaves the program ends it with a failure.
#include "GuardedMain.h"

#include "Log.h"

#include <exception>

int guardedMain(const std::function<int()>& program)
{
    try {
        return program();
    } catch (const std::exception& error) {
        Log::Instance()->logBoth(LogLevel::ERROR, QStringLiteral("start-up failed: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        Log::Instance()->logBoth(LogLevel::ERROR, QStringLiteral("start-up failed"));
    }
    return 1;
}
