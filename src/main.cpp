// Entry point of the analyzer's control program.
#include "ConsoleBatch.h"
#include "GuardedMain.h"
#include "Log.h"
#include "OxelApp.h"
#include "fsm/MachineClock.h"

#include <cstdio>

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
    const QString where = LOC_SHORT;
    return guardedMain([&argc, argv, &where] {
        OxelApp app(argc, argv);
        dprintf(LogLevel::DEBUG, where, ": app.exec\n");
        return app.exec();
    });
}
