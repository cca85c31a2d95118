// Entry point of the analyzer's control program.
#include "Log.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    dprintfInit();
    QApplication app(argc, argv);
    const QString logDir = PathRoot::map(QStringLiteral("/mnt/storage/"));
    QDir().mkpath(logDir);
    Log::Instance()->setLogFile(QStringLiteral("Oxelm.log"), logDir);
    Log::Instance()->logBoth(LogLevel::INFO, QStringLiteral("STARTING APPLICATION"));
    Log::Instance()->logBoth(LogLevel::INFO, Platform::currentDateTime().toString());
    return 0;
}
