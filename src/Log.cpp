// The program's logging: console lines, the rotating log file and the debug print.
#include "Log.h"

#include "ConsoleBatch.h"

#include "platform/Platform.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

namespace {
// The debug clock. It is invalid until dprintfInit starts it, and until then deltaTime reads 0.
QElapsedTimer reference;
}

void dprintfInit()
{
    reference.start();
}

int64_t deltaTime()
{
    // Milliseconds times 1000, so the last three digits are always zero: 1234 ms elapsed gives
    // 1234000.
    return reference.isValid() ? int64_t(reference.elapsed()) * 1000 : 0;
}

QString debugStamp()
{
    // Seconds modulo 1000, then the milliseconds scaled to six digits. For example, 1234567 ms
    // gives seconds 1234 % 1000 = 234 and 567 * 1000 = 567000, so the stamp is "234.567000". The
    // stamp wraps every 1000 seconds.
    const int64_t ms = deltaTime() / 1000;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%03d.%06d", int((ms / 1000) % 1000), int((ms % 1000) * 1000));
    return QString::fromLatin1(stamp);
}

void dprintf(int level, const QString& prefix, const char* format, ...)
{
    // The threshold is checked again here, so a direct call is filtered the same way a DPRINTF
    // call is.
    if (!Log::Instance()->enabled(level))
        return;
    char line[256];
    int used = std::snprintf(line, sizeof line, "%s %s", debugStamp().toLatin1().constData(),
                             prefix.toUtf8().constData());
    // A negative result is an encoding failure, and nothing is printed.
    if (used < 0)
        return;
    // snprintf returns the length it wanted, which can pass the buffer's size. When the stamp and
    // prefix already fill the buffer, the format text is skipped; the buffer is already cut and
    // terminated.
    if (used < int(sizeof line) - 1) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(line + used, sizeof line - used, format, args);
        va_end(args);
    }
    // The length is measured rather than taken from `used`, because either snprintf may have cut
    // the text. It is at most 255.
    const size_t length = strnlen(line, sizeof line - 1);
    ConsoleBatch::write(line, length);
}

Log* Log::Instance()
{
    // Built on first use. A local static is built once even when several threads ask for it
    // first at the same time, and each of them sees it complete.
    static Log* const instance = new Log;
    return instance;
}

// Says nothing on the console: a program that refuses to start prints its one line of refusal
// alone. The log's start goes into the log file once there is one.
Log::Log()
{
    init();
}

Log::~Log()
{
    delete m_file;
}

void Log::init()
{
    m_fileEnabled = false;
    m_logFilePath.clear();
    m_logFileCount = 0;
    m_levels = {{LogLevel::ALL, QStringLiteral("ALL")},     {LogLevel::TRACE, QStringLiteral("TRACE")},
                {LogLevel::DEBUG, QStringLiteral("DEBUG")}, {LogLevel::INFO, QStringLiteral("INFO")},
                {LogLevel::WARN, QStringLiteral("WARN")},   {LogLevel::ERROR, QStringLiteral("ERROR")},
                {LogLevel::FATAL, QStringLiteral("FATAL")}, {LogLevel::OFF, QStringLiteral("OFF")}};
    m_defaultLevel = LogLevel::TRACE;
    // Maps the default's name back to its key. With the map above this gives TRACE, and the
    // default itself if the name were missing.
    m_logLevel = m_levels.key(m_levels.value(m_defaultLevel), m_defaultLevel);
    // m_logDir is still empty here, so this counts the log files in the current directory.
    getLogFileList();
    logSettings();
}

bool Log::openFile(QIODevice::OpenMode mode)
{
    // Deleting the old QFile closes it. Both callers hold m_mutex at this point.
    delete m_file;
    m_file = new QFile(m_logFilePath);
    return m_file->open(mode);
}

void Log::setLogFile(const QString& name, const QString& dir)
{
    m_logDir = dir;
    m_logFileName = name;
    // An empty `dir` gives "/name", a file at the root.
    m_logFilePath = dir + QLatin1Char('/') + name;
    // These run before the lock is taken: logFile locks the non-recursive m_mutex itself, so
    // calling them while holding it would deadlock.
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("passed filename/path to %1 , %2").arg(name, dir));
    LOG_CON_FILE(LogLevel::INFO,
                 QStringLiteral("Setting log filename/path to %1 , %2 , %3").arg(name, dir, m_logFilePath));
    QMutexLocker lock(&m_mutex);
    if (openFile(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        m_fileEnabled = true;
        // Released for the same reason: logFile and logSettings take the lock themselves.
        lock.unlock();
        logFile(LogLevel::INFO, QStringLiteral("LOG::LOG Begin: instance = \"%1\"").arg(quintptr(this), 0, 16));
        logSettings();
    } else {
        qDebug() << "Log File cannot be opened: " << m_logFilePath << " File: " << __FILE__ << "Line: " << __LINE__;
    }
}

void Log::setLogLevel(const QString& name)
{
    // The match is exact and case-sensitive. An unknown name falls back to the default, TRACE.
    int level = m_defaultLevel;
    for (auto it = m_levels.constBegin(); it != m_levels.constEnd(); ++it) {
        if (it.value() == name) {
            level = it.key();
            break;
        }
    }
    // An atomic store, because enabled() reads the threshold without the lock.
    m_logLevel = level;
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("Log level set to: logLevel/m_logLevel = %1/%2").arg(name).arg(level));
}

void Log::logSettings()
{
    logFile(LogLevel::INFO, QStringLiteral("min log level            : %1").arg(m_levels.value(m_logLevel)));
    logFile(LogLevel::INFO, QStringLiteral("log file dir             : %1").arg(m_logDir));
    logFile(LogLevel::INFO, QStringLiteral("log file name            : %1").arg(m_logFileName));
    logFile(LogLevel::INFO, QStringLiteral("current log file number  : %1").arg(m_logFileCount));
}

void Log::logCon(int level, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    if (level >= m_logLevel)
        qDebug().noquote().nospace() << '"' << formatConOutput(level, text) << "\" ";
}

void Log::logFile(int level, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    // Lines are dropped until setLogFile has opened the file.
    if (level < m_logLevel || !m_fileEnabled)
        return;
    // May close, rotate and reopen the file. When the reopen fails, the file is left closed and
    // the line is dropped.
    checkFile();
    if (!m_file->isOpen())
        return;
    QTextStream out(m_file);
    out << formatOutput(level, text) << '\n';
    // The flush before the lock is released lets the next checkFile see the true size.
    out.flush();
}

void Log::flush()
{
    {
        QMutexLocker lock(&m_mutex);
        // m_file is null until setLogFile has run.
        if (m_file && m_file->isOpen()) {
            m_file->flush();
            ::fsync(m_file->handle());
        }
    }
    std::fflush(stderr);
}

void Log::logBoth(int level, const QString& text)
{
    logCon(level, text);
    logFile(level, text);
}

QString Log::shortFileName(const QString& path)
{
    // With no slash, lastIndexOf gives -1 and the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString Log::formatConOutput(int, const QString& text) const
{
    return QStringLiteral("%1 %2").arg(debugStamp(), text);
}

QString Log::formatOutput(int level, const QString& text) const
{
    // A level that is not in the map, such as 100, gets an empty name.
    return QStringLiteral("%1 %2: %3")
        .arg(Platform::currentDateTime().toString(QStringLiteral("dd.MM hh:mm:ss.zzz")), m_levels.value(level), text);
}

// Called under the lock. A file that failed to open (at a rotation or because the storage was
// away) is opened again on the next line, appending, so a failed rename never empties the log.
void Log::checkFile()
{
    // The size is checked before a line is written, so a file can grow past MAX_FILE_SIZE by one
    // line.
    if (m_file->isOpen() && m_file->size() < MAX_FILE_SIZE)
        return;
    if (m_file->isOpen()) {
        m_file->close();
        // Rotation happens only after a full, open file is closed. A file that failed to open is
        // just opened again.
        rotateFiles();
    }
    if (!openFile(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        qDebug() << "Log File cannot be opened: " << m_logFilePath << " File: " << __FILE__ << "Line: " << __LINE__;
}

void Log::getLogFileList()
{
    QDir dir(m_logDir.isEmpty() ? QDir::currentPath() : m_logDir);
    m_logFiles = dir.entryList({QStringLiteral("oxelm.log*")}, QDir::Files,
                               QDir::Name | QDir::IgnoreCase);
    m_logFileCount = int(m_logFiles.size());
}

void Log::rotateFiles()
{
    getLogFileList();
    const QString dirPrefix = m_logDir.isEmpty() ? QString() : m_logDir + QLatin1Char('/');
    // Works from the last name back, so each rename goes to a name already moved away. With
    // oxelm.log and oxelm.log1 to oxelm.log4 (count 5), index 4 is removed because 5 >
    // NUM_BU_LOGS; then log3 becomes log4, and so on, and oxelm.log becomes oxelm.log1.
    for (int i = m_logFileCount - 1; i >= 0; --i) {
        const QString entry = dirPrefix + m_logFiles.at(i);
        if (i + 1 > NUM_BU_LOGS)
            QFile::remove(entry);
        else
            QFile::rename(entry, m_logFilePath + QString::number(i + 1));
    }
}
