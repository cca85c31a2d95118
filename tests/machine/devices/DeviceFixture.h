// Shared helpers of the board device tests: waiting on the main thread while links deliver.
#pragma once

#include "support/HangBound.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

// Processes the main thread's events until `done()` holds or `timeoutMs` has passed (by default
// only a hang); true when it holds.
template <typename Done>
bool waitUntil(Done done, int timeoutMs = HANG_BOUND_MS)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
