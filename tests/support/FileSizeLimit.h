// A file-size limit for the life of an object, so a test can make a write fail as root too.
#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file of the process can grow past `bytes`: a write beyond fails with "File
// too large" instead of raising SIGXFSZ. The limit binds root as well, so a write fails in a test
// run as root too. Set it around the one call under test, on the test's own thread, and keep the
// files anything else writes meanwhile far below the limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        const rlimit limit{bytes, previous.rlim_max};
        set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set = false;

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};
