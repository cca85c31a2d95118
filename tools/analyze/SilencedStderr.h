// Standard error sent nowhere for as long as the object lives.
#pragma once

#include "StartingOutputs.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// Some analysis steps write their results straight to standard error as well; while analyses
// run standard error goes nowhere, and the tool's own lines go to the original one through
// writeOriginal(), so they are all it carries. An output named for standard error is written to
// the original one too.
class SilencedStderr {
public:
    SilencedStderr()
    {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        if (saved >= 0)
            StartingOutputs::moved(STDERR_FILENO, saved);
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
            StartingOutputs::moved(STDERR_FILENO, STDERR_FILENO);
            ::close(saved);
        }
    }
    // The descriptor of standard error as it was before the silence.
    int original() const { return saved >= 0 ? saved : STDERR_FILENO; }
    // Writes the text to standard error as it was before the silence.
    void writeOriginal(const QByteArray& text) const
    {
        const int fd = original();
        qsizetype written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            written += n;
        }
    }
    SilencedStderr(const SilencedStderr&) = delete;
    SilencedStderr& operator=(const SilencedStderr&) = delete;

private:
    int saved = -1;
};
