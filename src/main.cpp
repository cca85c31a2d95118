// Entry point of the analyzer's control program.
#include "ConsoleBatch.h"
#include "GuardedMain.h"
#include "Log.h"
#include "OxelApp.h"

int main(int argc, char** argv)
{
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
