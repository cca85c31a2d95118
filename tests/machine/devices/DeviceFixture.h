// Shared helpers of the board device tests: waiting on the main thread while links deliver.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

// Processes the main thread's events until `done()` holds or `timeoutMs` has passed; true when
// it holds.
template <typename Done>
bool waitUntil(Done done, int timeoutMs = 2000)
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
