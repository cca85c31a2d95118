// Batched console output of a thread doing heavy work.
#include "ConsoleBatch.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

struct ThreadBatch {
    int depth = 0;
    std::string buffer;
};

thread_local ThreadBatch batch;

// Read by every thread that logs; set once, before the handler that reads it is in place.
std::atomic<QtMessageHandler> previousHandler{nullptr};

// The whole of `data`, retried after a signal or a short write; a failing console is not
// reported (there is nowhere to report it).
void writeAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= std::size_t(written);
    }
}

void flush()
{
    writeAll(batch.buffer.data(), batch.buffer.size());
    batch.buffer.clear();
}

void batchingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (batch.depth == 0 || type == QtFatalMsg) {
        previousHandler.load(std::memory_order_acquire)(type, context, message);
        return;
    }
    // Qt's default pattern prints a message of the default category as it stands; formatting
    // it through the pattern would cost a lock and a copy a line.
    static const bool defaultPattern = qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN");
    const bool asItStands =
        defaultPattern && (context.category == nullptr || std::strcmp(context.category, "default") == 0);
    const QString formatted = asItStands ? message : qFormatLogMessage(type, context, message);
    if (formatted.isNull())
        return;
    QByteArray line = formatted.toLocal8Bit();
    line.append('\n');
    ConsoleBatch::write(line.constData(), std::size_t(line.size()));
}

}  // namespace

ConsoleBatch::ConsoleBatch()
{
    if (batch.depth++ == 0)
        batch.buffer.reserve(FLUSH_BYTES + 1024);
}

ConsoleBatch::~ConsoleBatch()
{
    if (--batch.depth == 0)
        flush();
}

void ConsoleBatch::installMessageHandler()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        previousHandler.store(qInstallMessageHandler(nullptr), std::memory_order_release);
        qInstallMessageHandler(batchingHandler);
    });
}

void ConsoleBatch::write(const char* data, std::size_t size)
{
    if (batch.depth == 0) {
        writeAll(data, size);
        return;
    }
    batch.buffer.append(data, size);
    if (batch.buffer.size() >= FLUSH_BYTES)
        flush();
}

void ConsoleBatch::print(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length > 0)
        write(text, std::min(std::size_t(length), sizeof text - 1));
}
