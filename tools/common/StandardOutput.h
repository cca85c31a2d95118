// Standard output whose failed writes a tool sees: what it prints is its result, so a report cut
// short (a full disk, a file-size limit, a closed or read-only descriptor) must not pass as whole.
#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace StandardOutput {

// Writes `text` to standard output and flushes it; false, with the system's reason in `why`,
// when any of it was not written.
inline bool print(const QByteArray& text, QString* why)
{
    if (std::fputs(text.constData(), stdout) != EOF && std::fflush(stdout) == 0)
        return true;
    *why = qt_error_string(errno);
    return false;
}

// A tool started with standard output closed would hand its number to the next file it opens
// (the application's own, an output file), whose content the report would then run into. A
// tool that includes this header in its main file keeps the number taken, before any static
// start-up opens a file, by /dev/null opened for reading: every write to it fails as one to a
// closed descriptor does ("Bad file descriptor").
__attribute__((constructor(101))) static void holdClosed()
{
    if (::fcntl(STDOUT_FILENO, F_GETFD) >= 0 || errno != EBADF)
        return;
    // Opened at the lowest free number, which is standard input's when that is closed too.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != STDOUT_FILENO) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

}  // namespace StandardOutput
