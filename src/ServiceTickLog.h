// A record of the service ticks for measuring the service loop: when each began and how long its
// work took.
#pragma once

#include <QString>

#include <chrono>
#include <cstdio>
#include <memory>

// One line a tick, "WALL_MS INTERVAL_US WORK_US": the wall-clock time of the tick's start in
// milliseconds since the epoch, the time since the previous tick's start and the tick's own work,
// both in microseconds of the steady clock. Written only when OXEL_TICK_LOG names a file.
class ServiceTickLog {
public:
    static constexpr const char* FILE_ENV = "OXEL_TICK_LOG";

    // The log of OXEL_TICK_LOG, or null when it is unset or the file cannot be opened.
    static std::unique_ptr<ServiceTickLog> fromEnvironment();
    explicit ServiceTickLog(std::FILE* file) : file(file) {}
    ~ServiceTickLog();
    ServiceTickLog(const ServiceTickLog&) = delete;
    ServiceTickLog& operator=(const ServiceTickLog&) = delete;

    void tickStarted();
    void tickEnded();

private:
    std::FILE* file;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point previousStart;
    long long startWallMs = 0;
};
