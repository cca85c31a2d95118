// Console lines of a stretch of heavy work, written to standard error in a few large writes.
#pragma once

#include <QtGlobal>

#include <cstddef>

// A tube's analysis prints a few thousand debug lines; written one system call each, they cost
// the analysis more than its own arithmetic. While a ConsoleBatch is open on a thread, that
// thread's console lines (Qt's debug messages, once the program has installed the handler, and
// the program's own debug lines) gather in a buffer that goes out whole lines at a time, when it
// fills and when the batch closes; on every other thread, and outside a batch, each line is
// written at once as before. The lines and their order on the thread are unchanged; lines of
// other threads may come out between two of the batch's writes rather than between its lines.
// A batch opened inside another one adds nothing.
class ConsoleBatch {
public:
    // The buffer is written out once it holds this much.
    static constexpr std::size_t FLUSH_BYTES = 16 * 1024;

    ConsoleBatch();
    ~ConsoleBatch();
    ConsoleBatch(const ConsoleBatch&) = delete;
    ConsoleBatch& operator=(const ConsoleBatch&) = delete;

    // Sends Qt's messages (but fatal ones) of a thread inside a batch to its buffer, formatted as
    // Qt's own handler formats them; every other message goes to the handler it replaces. The
    // program installs it once at start, before any tool or test installs its own.
    static void installMessageHandler();

    // Writes one or more whole lines to standard error: into this thread's batch when one is
    // open, else at once.
    static void write(const char* data, std::size_t size);
    // printf-style text, written as `write` does; cut at 1023 bytes.
    static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
