// Entry point of the analyzer's control program.
#include "ConsoleBatch.h"
#include "Log.h"
#include "OxelApp.h"
#include "fsm/MachineClock.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    // Every clock of the program runs at this scale: one it cannot run at ends the program here.
    QString scaleError;
    if (!SystemMachineClock::scaleFromEnvironment(&scaleError)) {
        std::fprintf(stderr, "oxelm: %s\n", qPrintable(scaleError));
        return 2;
    }
    dprintfInit();
    ConsoleBatch::installMessageHandler();
    dprintf(LogLevel::DEBUG, LOC_SHORT, ": begin\n");
    try {
        OxelApp app(argc, argv);
        dprintf(LogLevel::DEBUG, LOC_SHORT, ": app.exec\n");
        return app.exec();
    } catch (const std::exception& error) {
        Log::Instance()->logBoth(LogLevel::ERROR, QStringLiteral("start-up failed: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        Log::Instance()->logBoth(LogLevel::ERROR, QStringLiteral("start-up failed"));
    }
    // A program that could not start reports it to whoever started it.
    return 1;
}
