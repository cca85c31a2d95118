// Captures the debug prints (level ALL) written while the object lives.
#pragma once

#include "Log.h"
#include "support/StderrCapture.h"

#include <QString>

// Lowers the log threshold to ALL so debug prints appear, and collects standard error.
class DebugPrintCapture {
public:
    DebugPrintCapture() : previous(Log::Instance()->levelName(Log::Instance()->logLevel()))
    {
        Log::Instance()->setLogLevel(QStringLiteral("ALL"));
        capture = new StderrCapture;
    }
    ~DebugPrintCapture()
    {
        delete capture;
        Log::Instance()->setLogLevel(previous);
    }
    DebugPrintCapture(const DebugPrintCapture&) = delete;
    DebugPrintCapture& operator=(const DebugPrintCapture&) = delete;

    // Everything printed so far; stops capturing.
    QString take() { return QString::fromUtf8(capture->take()); }

private:
    QString previous;
    StderrCapture* capture;
};
