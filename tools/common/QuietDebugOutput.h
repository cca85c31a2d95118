// Qt's debug output dropped from before a tool's start-up, so that its terminal shows only what
// the tool itself reports.
#pragma once

#include <QtGlobal>

// The program's code narrates its steps on Qt's debug output (the log's console lines go there
// too), and the library's static start-up (the log and the configuration's sources) writes there
// before main. A tool that includes this header in its main file drops all of it from before any
// of that; what the tool reports it writes to standard output and standard error itself. The
// program's own debug print (dprintf) is the log's: a tool turns it off with the log level "OFF".
namespace QuietDebugOutput {

inline void drop(QtMsgType, const QMessageLogContext&, const QString&) {}

// Runs before the static start-up of the libraries linked into the tool.
__attribute__((constructor(101))) static void install()
{
    qInstallMessageHandler(drop);
}

}  // namespace QuietDebugOutput
