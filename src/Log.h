// The program's logging: console lines, the rotating log file and the debug print.
#pragma once

#include <QFile>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

// Log levels. A line is written when its level is at least the threshold.
namespace LogLevel {
constexpr int ALL = 32;
constexpr int TRACE = 64;
constexpr int DEBUG = 96;
constexpr int INFO = 128;
constexpr int WARN = 150;
constexpr int ERROR = 182;
constexpr int FATAL = 214;
constexpr int OFF = 255;
}  // namespace LogLevel

// The logging singleton: one threshold for all outputs, the log file with its rotation, and the
// lock that keeps lines whole when several threads log at once.
class Log : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MAX_FILE_SIZE = 1000000;
    static constexpr int NUM_BU_LOGS = 4;

    static Log* Instance();
    ~Log() override;

    void setLogFile(const QString& name, const QString& dir);
    void setLogLevel(const QString& name);
    void logCon(int level, const QString& text);
    void logFile(int level, const QString& text);
    void logBoth(int level, const QString& text);
    // Puts every line written so far on storage (the log file's data and standard error), for
    // callers about to stop or restart the system.
    void flush();

    static QString shortFileName(const QString& path);
    QString formatConOutput(int level, const QString& text) const;
    QString formatOutput(int level, const QString& text) const;

    bool enabled(int level) const { return level >= m_logLevel.load(std::memory_order_relaxed); }
    int logLevel() const { return m_logLevel.load(std::memory_order_relaxed); }
    QString levelName(int level) const { return m_levels.value(level); }
    QString logFilePath() const { return m_logFilePath; }

private:
    Log();
    void init();
    void checkFile();
    void rotateFiles();
    void getLogFileList();
    void logSettings();
    bool openFile(QIODevice::OpenMode mode);

    QString m_logDir;
    QString m_logFileName;
    QString m_logFilePath;
    QFile* m_file = nullptr;
    QMap<int, QString> m_levels;
    int m_defaultLevel = LogLevel::TRACE;
    std::atomic<int> m_logLevel{LogLevel::TRACE};
    int m_logFileCount = 0;
    QStringList m_logFiles;
    QMutex m_mutex;
    bool m_fileEnabled = false;
};

// Starts the debug clock; the program calls it first of all.
void dprintfInit();
// Time on the debug clock in microseconds, at millisecond resolution.
int64_t deltaTime();
// The "%03d.%06d" stamp of console and debug lines.
QString debugStamp();
// One debug line on standard error: stamp, prefix, then the printf-style text. Cut at 255 bytes.
void dprintf(int level, const QString& prefix, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The UTF-8 bytes of a text, for a %s of dprintf; valid until the end of the calling statement.
inline QByteArray cstr(const QString& text) { return text.toUtf8(); }
#define CSTR(text) (cstr(text).constData())

// Location prefixes: "line:file:function". The short one names the file alone, the full one with
// its folder below src/.
#define LOC_FULL (QStringLiteral("%1:%2:%3").arg(__LINE__).arg(QLatin1String(__FILE__)).arg(QLatin1String(__func__)))
#define LOC_SHORT (QStringLiteral("%1:%2:%3").arg(__LINE__).arg(Log::shortFileName(QLatin1String(__FILE__))).arg(QLatin1String(__func__)))

// The console form ("prefix: text") and the file form ("text :prefix") of one event.
#define CON_FORM(text) (LOC_SHORT + QStringLiteral(": ") + (text))
#define FILE_FORM(text) ((text) + QStringLiteral(" :") + LOC_FULL)

#define LOG_CON(level, text) \
    do { if (Log::Instance()->enabled(level)) Log::Instance()->logCon((level), CON_FORM(text)); } while (0)
#define LOG_FILE(level, text) \
    do { if (Log::Instance()->enabled(level)) Log::Instance()->logFile((level), FILE_FORM(text)); } while (0)
// One event to both outputs, each in its own form.
#define LOG_CON_FILE(level, text) \
    do { if (Log::Instance()->enabled(level)) { \
        Log::Instance()->logCon((level), CON_FORM(text)); \
        Log::Instance()->logFile((level), FILE_FORM(text)); } } while (0)
#define LOG_TRACE_BEGIN() LOG_FILE(LogLevel::TRACE, QStringLiteral("Begin"))
#define LOG_TRACE_END() LOG_FILE(LogLevel::TRACE, QStringLiteral("End"))

// dprintf with the short location prefix of the call site.
#define DPRINTF(level, ...) \
    do { if (Log::Instance()->enabled(level)) dprintf((level), LOC_SHORT, __VA_ARGS__); } while (0)
