// A record of the service ticks for measuring the service loop.
#include "ServiceTickLog.h"

#include <QDateTime>
#include <QFile>

std::unique_ptr<ServiceTickLog> ServiceTickLog::fromEnvironment()
{
    const QByteArray path = qgetenv(FILE_ENV);
    if (path.isEmpty())
        return nullptr;
    std::FILE* file = std::fopen(path.constData(), "w");
    return file ? std::make_unique<ServiceTickLog>(file) : nullptr;
}

ServiceTickLog::~ServiceTickLog()
{
    std::fclose(file);
}

void ServiceTickLog::tickStarted()
{
    start = std::chrono::steady_clock::now();
    startWallMs = QDateTime::currentMSecsSinceEpoch();
}

void ServiceTickLog::tickEnded()
{
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    const auto end = std::chrono::steady_clock::now();
    const long long interval =
        previousStart == std::chrono::steady_clock::time_point() ? 0 : duration_cast<microseconds>(start - previousStart).count();
    std::fprintf(file, "%lld %lld %lld\n", startWallMs, interval, (long long)duration_cast<microseconds>(end - start).count());
    // Each line reaches the file at once: the program is ended by a signal, not by a return.
    std::fflush(file);
    previousStart = start;
}
