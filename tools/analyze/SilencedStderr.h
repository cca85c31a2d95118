// Standard error sent nowhere for as long as the object lives.
#pragma once

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// Some analysis steps write their results straight to standard error as well; while an analysis
// runs standard error goes nowhere, so the tool's own lines are all it carries.
class SilencedStderr {
public:
    SilencedStderr()
    {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~SilencedStderr()
    {
        std::fflush(stderr);
        if (saved >= 0) {
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
        }
    }
    SilencedStderr(const SilencedStderr&) = delete;
    SilencedStderr& operator=(const SilencedStderr&) = delete;

private:
    int saved = -1;
};
